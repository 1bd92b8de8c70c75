// Key input. Each pass tests carrier, then the local keyboard, then the
// caller's waiting bytes; a pass that finds nothing sleeps on both sources
// instead of spinning. A hang-up wakes the sleep (the line's descriptors, the
// stop descriptor), so it has a time-out only while something is due: the
// rest of a cut escape sequence, the idle limit, and what the line driver
// has due itself (held-up output, carrier detect on modem lines).
//
// The caller's escape sequences are read whole by a small state machine
// that keeps its state between calls and finds where a sequence ends; the
// whole sequence is then looked up in one table (kSequenceKeys): the cursor
// keys, Home, End, PgUp and PgDn of the usual terminals give their key
// codes, every other complete sequence (Insert, function keys, modified
// keys) is dropped. A new key is one row there. A sequence cut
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
#include "comm/line_state.h"
#include "comm/linemode.h"
#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "platform/keys.h"
#include "platform/settings.h"
#include "platform/stop.h"

namespace {

// The caller's escape sequences that are keys, one row each: the cursor
// keys in cursor mode (CSI) and application mode (SS3), Home, End, PgUp and
// PgDn as xterm, the vt220 and ANSI-BBS terminals send them. Every other
// complete sequence is dropped whole.
struct SequenceRow {
    std::string_view bytes;
    int key;
};
constexpr SequenceRow kSequenceKeys[] = {
    {"\x1b[A", kKeyUp},    {"\x1bOA", kKeyUp},   {"\x1b[B", kKeyDown},  {"\x1bOB", kKeyDown},
    {"\x1b[C", kKeyPgDn},  {"\x1bOC", kKeyPgDn}, {"\x1b[D", kKeyPgUp},  {"\x1bOD", kKeyPgUp},
    {"\x1b[H", kKeyHome},  {"\x1bOH", kKeyHome}, {"\x1b[1~", kKeyHome}, {"\x1b[F", kKeyEnd},
    {"\x1bOF", kKeyEnd},   {"\x1b[4~", kKeyEnd}, {"\x1b[K", kKeyEnd}, // End on ANSI-BBS terminals
    {"\x1b[5~", kKeyPgUp}, {"\x1b[V", kKeyPgUp}, {"\x1b[6~", kKeyPgDn}, {"\x1b[U", kKeyPgDn},
};

RemoteKeys g_keys;
long long g_pending_since = 0; // when the half-read sequence began, ms
// The visit was idle for QRIX_IDLE_SECONDS: every call from then on is a
// quit, so that the tag list and then the file list both end.
bool g_idle_over = false;
bool g_text = false;    // text typed at a prompt: bytes as they are
bool g_esc_key = false; // a caller's lone ESC given as kKeyEsc (SetEscKey)

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int OperatorKeyFd() {
    return TheConsole().key_fd();
}

// The operator's keys while the caller's output is held up (the caller
// stopped reading): an Esc ends the visit; the other keys would act on a
// screen the caller cannot see, and are dropped.
void TakeOperatorKeys() {
    while (kbhit()) {
        const int c = getch();
        if (c == 0) {
            getch();
        } else if (c == kKeyEsc) {
            TheFossil().OperatorEnded();
        }
    }
}

} // namespace

void AwaitKeys(int due_ms) {
    Console& con = TheConsole();
    con.present();
    if (PORT == -1) {
        con.wait_key(due_ms);
    } else {
        TheFossil().Idle(con.key_fd(), due_ms);
    }
}

int RemoteKey(int byte) {
    switch (byte & 0xFF) {
    case 0x1B:
    case 0x5B:
        return kDropped;
    case '8':
    case 'A':
        return kKeyUp;
    case '2':
    case 'B':
        return kKeyDown;
    case '4':
    case 'D':
        return kKeyPgUp;
    case '6':
    case 'C':
        return kKeyPgDn;
    case 'Q':
    case 'q':
        return kKeyQuit;
    default:
        return static_cast<int8_t>(byte & 0xFF);
    }
}

// ESC [ row ; column R, the row and the column of up to four digits each;
// an empty or zero row is the first. Sets report_.
bool RemoteKeys::IsReport() {
    if (seq_[1] != '[') return false;
    const std::string_view p(seq_ + 2, len_ - 2);
    const size_t semi = p.find(';');
    if (semi == std::string_view::npos || semi > 4) return false;
    const std::string_view row = p.substr(0, semi), col = p.substr(semi + 1);
    if (col.empty() || col.size() > 4) return false;
    int r = 0, c = 0;
    for (char ch : row) {
        if (ch < '0' || ch > '9') return false;
        r = r * 10 + (ch - '0');
    }
    for (char ch : col) {
        if (ch < '0' || ch > '9') return false;
        c = c * 10 + (ch - '0');
    }
    report_ = {r == 0 ? 1 : r, c};
    return true;
}

int RemoteKeys::Complete(uint8_t final) {
    if (other_) return kDropped;
    if (final == 'R' && IsReport()) return kCursorReport;
    seq_[len_++] = static_cast<char>(final);
    const std::string_view seq(seq_, len_);
    for (const SequenceRow& row : kSequenceKeys)
        if (row.bytes == seq) return row.key;
    return kDropped;
}

int RemoteKeys::Feed(uint8_t b) {
    switch (state_) {
    case State::kGround:
        break;
    case State::kEsc:
        if (b == '[' || b == 'O') {
            state_ = b == '[' ? State::kCsi : State::kSs3;
            seq_[0] = 0x1B;
            seq_[1] = static_cast<char>(b);
            len_ = 2;
            other_ = false;
            return kDropped;
        }
        // A lone ESC is dropped; the byte after it is a byte of its own.
        state_ = State::kGround;
        break;
    case State::kCsi:
        if (b >= 0x30 && b <= 0x3F) { // parameter bytes
            if (len_ < 2 + kParamMax)
                seq_[len_++] = static_cast<char>(b);
            else
                other_ = true;
            return kDropped;
        }
        if (b >= 0x20 && b <= 0x2F) { // intermediate bytes
            other_ = true;
            return kDropped;
        }
        state_ = State::kGround;
        if (b >= 0x40 && b <= 0x7E) return Complete(b);
        // Not a sequence after all: the bytes so far are dropped, this one
        // counts by itself.
        break;
    case State::kSs3:
        state_ = State::kGround;
        // The arrows, Home and End; F1-F4 and the keypad dropped.
        if (b >= 0x40 && b <= 0x7E) return Complete(b);
        break;
    }
    if (b == 0x1B) {
        state_ = State::kEsc;
        seq_[0] = 0x1B;
        len_ = 1;
        return kDropped;
    }
    return RemoteKey(b);
}

int RemoteKeys::FeedText(uint8_t b) {
    if (state_ == State::kGround) {
        if (b == 0x1B) return Feed(b); // the start of a sequence, or Esc
        return static_cast<int8_t>(b);
    }
    if (state_ == State::kEsc && b != '[' && b != 'O') {
        state_ = State::kGround;
        return kKeyEsc;
    }
    Feed(b); // the rest of a sequence: dropped whole, whatever it was
    return kDropped;
}

void SetTextEntry(bool on) {
    g_text = on;
}

// The next waiting byte from the caller through the decoder.
static int FeedCallerByte() {
    const bool was_pending = g_keys.Pending();
    const uint8_t b = static_cast<uint8_t>(Fsl_Recv());
    const int k = g_text ? g_keys.FeedText(b) : g_keys.Feed(b);
    if (g_keys.Pending() && !was_pending) g_pending_since = NowMs();
    return k;
}

void SetEscKey(bool on) {
    g_esc_key = on;
}

void ResetInput() {
    g_text = false;
    g_esc_key = false;
    g_keys.Abandon();
    g_pending_since = 0;
    g_idle_over = false;
    TheFossil().WatchOperator(OperatorKeyFd, TakeOperatorKeys);
}

bool IdleOver() {
    return g_idle_over;
}

int Input() {
    const long long idle_ms = TheSettings().idle_seconds * 1000LL;
    long long last = NowMs(); // the last sign of life from either side
    for (;;) {
        if (FslCD() || StopRequested() || g_idle_over) return kKeyQuit;
        if (idle_ms > 0 && NowMs() - last >= idle_ms) {
            g_idle_over = true;
            return kKeyQuit;
        }
        if (kbhit()) {
            int c = getch();
            if (c == 0) {
                const int scan = getch();
                if (g_text) continue; // no text
                return scan;
            }
            if (c == kKeyEsc) {
                if (g_text) return kKeyEsc;
                // Whatever the caller does not take from here on is not
                // waited for long.
                if (PORT != -1) TheFossil().OperatorEnded();
                return kKeyQuit;
            }
            return static_cast<int8_t>(c);
        }
        while (Fsl_kbhit()) {
            const int k = FeedCallerByte();
            last = NowMs();
            // A cursor position report that came after the probe stopped
            // waiting is the terminal's, not the caller's.
            if (k != kDropped && k != kCursorReport) return k;
        }
        // Nothing waiting: the output sink may have held something back,
        // and may want to be asked again.
        int wait_ms = LineWaiting(); // -1: nothing due
        if (g_keys.Pending()) {
            const long long left = g_pending_since + kSequenceWaitMs - NowMs();
            if (left <= 0) {
                const bool esc = g_keys.LoneEsc();
                g_keys.Abandon();
                if ((g_text || g_esc_key) && esc) return kKeyEsc;
            } else {
                wait_ms = static_cast<int>(left);
            }
        }
        if (idle_ms > 0) {
            long long left = last + idle_ms - NowMs();
            if (left < 1) left = 1;
            if (wait_ms < 0 || left < wait_ms) wait_ms = static_cast<int>(left);
        }
        AwaitKeys(wait_ms);
    }
}

bool AwaitCursorReport(int bound_ms, CursorReport* report) {
    long long deadline = NowMs() + bound_ms;
    bool tail = false; // the bound was reached inside a sequence
    for (;;) {
        // A caller who hangs up answers nothing: no waiting out the bound.
        if (FslCD() || StopRequested()) return false;
        while (Fsl_kbhit()) {
            if (FeedCallerByte() != kCursorReport) continue;
            *report = g_keys.report();
            return true;
        }
        // The sequence that held the bound open ended, and was no report.
        if (tail && !g_keys.Pending()) return false;
        long long left = deadline - NowMs();
        if (left <= 0 && g_keys.Pending() && !tail) {
            tail = true;
            deadline += kReportTailMs;
            left = deadline - NowMs();
        }
        if (left <= 0) {
            g_keys.Abandon();
            return false;
        }
        // A hang-up or a stop wakes the wait: the bound is all that is due.
        TheFossil().Idle(-1, static_cast<int>(left));
    }
}
