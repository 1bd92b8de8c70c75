// The door's one source of keys: the operator's keyboard and the caller's
// bytes, turned into one key code each; 255 is quit (and lost carrier).
#pragma once
#include <cstddef>
#include <cstdint>

int Input();
// Text typed at a prompt: while on, Input gives the caller's and the
// operator's bytes as they are (no remote byte map: a caller's A is 65, Q is
// 81), bytes of 128-255 as negative numbers as always, 27 for Esc (the
// operator's Esc key, the caller's lone ESC: kKeyEsc), and 255 only for a quit that
// is not a key (lost carrier, a stop, the idle limit). Escape sequences and
// the operator's extended keys are dropped whole.
void SetTextEntry(bool on);
// While on, a caller's lone ESC (nothing after it within the wait for the
// rest of a sequence) is given as kKeyEsc instead of being dropped: a screen
// that Esc closes asks for it while it shows.
void SetEscKey(bool on);
// Forgets a caller's escape sequence left half read (a new visit), and has
// the line driver watch the operator's Esc while the caller's output is
// held up.
void ResetInput();
// The visit ran into QRIX_IDLE_SECONDS: Input() gives only quit from then on.
bool IdleOver();
// The one wait for a key: shows the local screen, then sleeps until a key
// may have come from either side, the line's state changed, a stop came or
// due_ms passed (-1 when nothing is due: no time-out).
void AwaitKeys(int due_ms);

// The remote byte map: kDropped for a byte that is dropped (ESC and "["),
// else the key code of a byte from the caller.
constexpr int kDropped = 0x1000;
int RemoteKey(int byte);

// How long a sequence cut short may wait for the rest of its bytes.
constexpr int kSequenceWaitMs = 400;

// The terminal's cursor position report, ESC [ row ; column R: an answer of
// the terminal, never a key.
constexpr int kCursorReport = 0x1001;
struct CursorReport {
    int row = 0, col = 0;
};

// Waits up to bound_ms for the caller's terminal to report its cursor
// position, reading the caller's bytes through the decoder Input() uses; a
// caller's key meanwhile is dropped (nothing is shown yet that it could be
// meant for), the operator's keys are left waiting. A report begun within
// the bound is awaited kReportTailMs longer rather than cut, so that its
// tail never turns into keys. False when no report came, the caller left or
// the door was told to stop.
constexpr int kReportTailMs = 1000;
bool AwaitCursorReport(int bound_ms, CursorReport* report);

// The caller's bytes decoded whole: an escape sequence (ESC [ ... final,
// ESC O final) gives one key or none; any other byte goes through the
// remote byte map. The state is kept between calls, so a sequence may come
// split anywhere.
class RemoteKeys {
  public:
    // kDropped while a sequence is incomplete or was dropped whole,
    // kCursorReport when a cursor position report is complete (report()
    // holds it), else the key code.
    int Feed(uint8_t b);
    // The same for text at a prompt: bytes as they are, kKeyEsc for a lone
    // ESC (the byte after it goes with it), sequences dropped whole.
    int FeedText(uint8_t b);
    // Only an ESC is pending: given up, it was the Esc key.
    bool LoneEsc() const { return state_ == State::kEsc; }
    const CursorReport& report() const { return report_; }
    // A sequence is half read.
    bool Pending() const { return state_ != State::kGround; }
    // Gives up a half-read sequence: its bytes so far are dropped.
    void Abandon() { state_ = State::kGround; }

  private:
    enum class State { kGround, kEsc, kCsi, kSs3 };
    // The key of the sequence in seq_ ended by `final`, kCursorReport, or
    // kDropped.
    int Complete(uint8_t final);
    bool IsReport();
    State state_ = State::kGround;
    // The sequence so far: ESC, "[" or "O", the parameter bytes. One with
    // more parameter bytes than kParamMax is no key of ours, and is dropped
    // whole. A report's row and column take up to four digits each.
    static constexpr size_t kParamMax = 9;
    char seq_[2 + kParamMax + 1] = {};
    size_t len_ = 0;
    bool other_ = false; // intermediate bytes or too many parameter bytes
    CursorReport report_;
};
