// Key input. Each pass tests carrier, then the local keyboard, then the
// caller's waiting bytes; a pass that finds nothing sleeps on both sources
// (at most 100 ms, so carrier is looked at again) instead of spinning.
//
// The caller's escape sequences are read whole by a small state machine
// that keeps its state between calls: the cursor keys, Home, End, PgUp and
// PgDn of the usual terminals give their key codes, every other complete
// sequence (Insert, function keys, modified keys) is dropped. A sequence cut
// by a pause waits kSequenceWaitMs for the rest, then what came of it is
// dropped.
//
// With QRIX_IDLE_SECONDS set, a wait that long for a key from either side
// ends the visit: quit, as from the caller's Q.
#include "comm/input.h"

#include <cstring>
#include <string_view>
#include <ctime>

#include "comm/conio.h"
#include "comm/fossil.h"
#include "comm/lean.h"
#include "comm/line_state.h"
#include "comm/linemode.h"
#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "platform/settings.h"
#include "platform/stop.h"

namespace {

constexpr int kUp = 72, kDown = 80, kPgUp = 73, kPgDn = 81, kHome = 71, kEnd = 79;

RemoteKeys g_keys;
long long g_pending_since = 0; // when the half-read sequence began, ms
// The visit was idle for QRIX_IDLE_SECONDS: every call from then on is a
// quit, so that the tag list and then the file list both end.
bool g_idle_over = false;

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

int RemoteKey(int byte) {
    switch (byte & 0xFF) {
    case 0x1B:
    case 0x5B:
        return kDropped;
    case '8':
    case 'A':
        return kUp;
    case '2':
    case 'B':
        return kDown;
    case '4':
    case 'D':
        return kPgUp;
    case '6':
    case 'C':
        return kPgDn;
    case 'Q':
    case 'q':
        return 255;
    default:
        return static_cast<int8_t>(byte & 0xFF);
    }
}

// The final letters that CSI and SS3 share: the arrows, Home and End.
static int CursorFinal(uint8_t final) {
    switch (final) {
    case 'A':
        return kUp;
    case 'B':
        return kDown;
    case 'C':
        return kPgDn;
    case 'D':
        return kPgUp;
    case 'H':
        return kHome;
    case 'F':
        return kEnd;
    default:
        return kDropped;
    }
}

int RemoteKeys::Csi(uint8_t final) const {
    if (other_) return kDropped;
    const std::string_view p(param_, plen_);
    if (p.empty()) {
        switch (final) {
        case 'K':
            return kEnd; // ESC [ K is End on ANSI-BBS terminals
        case 'V':
            return kPgUp;
        case 'U':
            return kPgDn;
        default:
            return CursorFinal(final);
        }
    }
    if (final == '~') {
        if (p == "1") return kHome;
        if (p == "4") return kEnd;
        if (p == "5") return kPgUp;
        if (p == "6") return kPgDn;
    }
    return kDropped;
}

int RemoteKeys::Feed(uint8_t b) {
    switch (state_) {
    case State::kGround:
        break;
    case State::kEsc:
        if (b == '[') {
            state_ = State::kCsi;
            plen_ = 0;
            other_ = false;
            return kDropped;
        }
        if (b == 'O') {
            state_ = State::kSs3;
            return kDropped;
        }
        // A lone ESC is dropped; the byte after it is a byte of its own.
        state_ = State::kGround;
        break;
    case State::kCsi:
        if (b >= 0x30 && b <= 0x3F) { // parameter bytes
            if (plen_ < kParamMax)
                param_[plen_++] = static_cast<char>(b);
            else
                other_ = true;
            return kDropped;
        }
        if (b >= 0x20 && b <= 0x2F) { // intermediate bytes
            other_ = true;
            return kDropped;
        }
        state_ = State::kGround;
        if (b >= 0x40 && b <= 0x7E) return Csi(b);
        // Not a sequence after all: the bytes so far are dropped, this one
        // counts by itself.
        break;
    case State::kSs3:
        state_ = State::kGround;
        // The arrows, Home and End; F1-F4 and the keypad dropped.
        if (b >= 0x40 && b <= 0x7E) return CursorFinal(b);
        break;
    }
    if (b == 0x1B) {
        state_ = State::kEsc;
        return kDropped;
    }
    return RemoteKey(b);
}

void ResetInput() {
    g_keys.Abandon();
    g_pending_since = 0;
    g_idle_over = false;
}

int Input() {
    const long long idle_ms = TheSettings().idle_seconds * 1000LL;
    long long last = NowMs(); // the last sign of life from either side
    for (;;) {
        if (FslCD() || StopRequested() || g_idle_over) return 255;
        if (idle_ms > 0 && NowMs() - last >= idle_ms) {
            g_idle_over = true;
            return 255;
        }
        if (kbhit()) {
            int c = getch();
            if (c == 0) return getch();
            if (c == 27) return 255;
            return static_cast<int8_t>(c);
        }
        while (Fsl_kbhit()) {
            const uint8_t b = static_cast<uint8_t>(Fsl_Recv());
            last = NowMs();
            const bool was_pending = g_keys.Pending();
            int k = g_keys.Feed(b);
            if (g_keys.Pending() && !was_pending) g_pending_since = NowMs();
            // A late cursor position report is a sequence the decoder drops
            // whole as well; the probe's own reader is told of every byte.
            if (LineSwallow(b)) continue;
            if (k != kDropped) return k;
        }
        // Nothing waiting: the lean encoder sends what the keys taken changed.
        LeanIdle();
        int wait_ms = 100;
        if (g_keys.Pending()) {
            const long long left = g_pending_since + kSequenceWaitMs - NowMs();
            if (left <= 0) {
                g_keys.Abandon();
            } else if (left < wait_ms) {
                wait_ms = static_cast<int>(left);
            }
        }
        if (idle_ms > 0) {
            const long long left = last + idle_ms - NowMs();
            if (left < wait_ms) wait_ms = left < 1 ? 1 : static_cast<int>(left);
        }
        Console& con = TheConsole();
        con.present();
        if (PORT == -1) {
            con.wait_key(wait_ms);
        } else {
            TheFossil().Idle(con.key_fd(), wait_ms);
        }
    }
}
