// conio-style key reading shared by every console backend.
#include "platform/console.h"

bool Console::kbhit() {
    // A key polled here stays in pending_ until getch takes it, so repeated calls lose nothing.
    if (pending_ >= 0) return true;
    int k = poll_key();
    if (k < 0) return false;
    pending_ = k;
    pending_is_scan_ = false;
    return true;
}

int Console::getch() {
    for (;;) {
        if (pending_ >= 0) {
            int k = pending_;
            bool scan = pending_is_scan_;
            pending_ = -1;
            pending_is_scan_ = false;
            if (scan) return k & 0xFF;
            if (k & kExtended) {
                // A key polled as 0x148 reads as 0 now and as 0x48 on the next call, without
                // polling again.
                pending_ = k & 0xFF;
                pending_is_scan_ = true;
                return 0;
            }
            return k & 0xFF;
        }
        if (!kbhit()) {
            present();
            wait_key(100);
        }
    }
}
