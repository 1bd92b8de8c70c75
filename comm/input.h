// The door's one source of keys: the operator's keyboard and the caller's
// bytes, turned into one key code each; 255 is quit (and lost carrier).
#pragma once
#include <cstddef>
#include <cstdint>

int Input();
// Forgets a caller's escape sequence left half read (a new visit).
void ResetInput();
// The visit ran into QRIX_IDLE_SECONDS: Input() gives only quit from then on.
bool IdleOver();

// The remote byte map: kDropped for a byte that is dropped (ESC and "["),
// else the key code of a byte from the caller.
constexpr int kDropped = 0x1000;
int RemoteKey(int byte);

// How long a sequence cut short may wait for the rest of its bytes.
constexpr int kSequenceWaitMs = 400;

// The caller's bytes decoded whole: an escape sequence (ESC [ ... final,
// ESC O final) gives one key or none; any other byte goes through the
// remote byte map. The state is kept between calls, so a sequence may come
// split anywhere.
class RemoteKeys {
  public:
    // kDropped while a sequence is incomplete or was dropped whole, else the
    // key code.
    int Feed(uint8_t b);
    // A sequence is half read.
    bool Pending() const { return state_ != State::kGround; }
    // Gives up a half-read sequence: its bytes so far are dropped.
    void Abandon() { state_ = State::kGround; }

  private:
    enum class State { kGround, kEsc, kCsi, kSs3 };
    // The key of the sequence in seq_ ended by `final`, or kDropped.
    int Complete(uint8_t final);
    State state_ = State::kGround;
    // The sequence so far: ESC, "[" or "O", the parameter bytes. One with
    // more parameter bytes than kParamMax is no key of ours, and is dropped
    // whole.
    static constexpr size_t kParamMax = 8;
    char seq_[2 + kParamMax + 1] = {};
    size_t len_ = 0;
    bool other_ = false; // intermediate bytes or too many parameter bytes
};
