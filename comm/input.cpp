// Key input. Each pass tests carrier, then the local keyboard, then the
// caller's waiting bytes; a pass that finds nothing sleeps on both sources
// (at most 100 ms, so carrier is looked at again) instead of spinning.
#include "comm/input.h"

#include <cstdint>

#include "comm/conio.h"
#include "comm/fossil.h"
#include "comm/lean.h"
#include "comm/line_state.h"
#include "comm/linemode.h"
#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "platform/stop.h"

int RemoteKey(int byte) {
    switch (byte & 0xFF) {
    case 0x1B:
    case 0x5B:
        return kDropped;
    case '8':
    case 'A':
        return 72;
    case '2':
    case 'B':
        return 80;
    case '4':
    case 'D':
        return 73;
    case '6':
    case 'C':
        return 81;
    case 'Q':
    case 'q':
        return 255;
    default:
        return static_cast<int8_t>(byte & 0xFF);
    }
}

int Input() {
    for (;;) {
        if (FslCD() || StopRequested()) return 255;
        if (kbhit()) {
            int c = getch();
            if (c == 0) return getch();
            if (c == 27) return 255;
            return static_cast<int8_t>(c);
        }
        while (Fsl_kbhit()) {
            const int b = Fsl_Recv();
            if (LineSwallow(static_cast<uint8_t>(b))) continue;
            int k = RemoteKey(b);
            if (k != kDropped) return k;
        }
        // Nothing waiting: the lean encoder sends what the keys taken changed.
        LeanIdle();
        Console& con = TheConsole();
        con.present();
        if (PORT == -1) {
            con.wait_key(100);
        } else {
            TheFossil().Idle(con.key_fd(), 100);
        }
    }
}
