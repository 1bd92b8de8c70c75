// The console seam: the local screen model plus the operator's keyboard.
// One real backend draws on a terminal (platform/term_console.cpp); the
// headless one (platform/headless_console.h) serves tests and runs without
// an operator.
#pragma once
#include "platform/screen.h"

// Key codes from a backend: a plain byte 0..255, or kExtended | scan code for
// an extended key (arrows, Home, End, function keys...).
constexpr int kExtended = 0x100;

class Console {
  public:
    Screen scr;

    virtual ~Console() = default;

    // True when an operator's terminal shows this console and can type on it.
    virtual bool has_terminal() const = 0;
    // Non-blocking: the next key from the backend, or -1 when none is waiting.
    virtual int poll_key() = 0;
    // Waits up to timeout_ms for a key (or for the descriptor below to wake).
    virtual void wait_key(int timeout_ms) = 0;
    // Descriptor that turns readable when a local key may be waiting, or -1.
    virtual int key_fd() const { return -1; }
    // Shows the model on the terminal (only what changed).
    virtual void present() {}
    // Ends the terminal session, leaving the last screen readable.
    virtual void shutdown() {}

    // conio-style key reading on top of the backend: an extended key reads
    // as 0 and then its scan code.
    bool kbhit();
    int getch();

  private:
    int pending_ = -1; // queued scan code after a 0, or a key already polled
    bool pending_is_scan_ = false;
};

// The console all local drawing and local keys go through.
Console& TheConsole();
void SetConsole(Console* c);
