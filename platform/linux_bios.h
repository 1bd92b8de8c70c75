// The BIOS services on Linux: the cursor shape goes to the screen model
// (the renderer shows or hides the cursor), and the font and keyboard repeat
// act on a Linux virtual console when the operator's terminal is one. On any
// other terminal those two do nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bios.h"
#include "platform/console.h"

class LinuxBios : public Bios {
  public:
    // con may be null (no cursor to set); tty_fd is the operator's terminal
    // or -1. The descriptor stays the caller's.
    LinuxBios(Console* con, int tty_fd);

    void SetCursorShape(uint8_t ch, uint8_t cl) override;
    void LoadFont(const uint8_t* font, uint16_t cx, uint16_t dx, uint8_t bl, uint8_t bh) override;
    void SetKeyRepeat(uint8_t bh, uint8_t bl) override;

    bool on_vt() const { return vt_; }

  private:
    Console* con_;
    int fd_;
    bool vt_;
};

// True when fd is a Linux virtual console.
bool IsLinuxVt(int fd);

// The repeat delay and period in milliseconds for the PC keyboard's codes:
// delay code 0-3 (250-1000 ms), rate code 0-31 (30 down to 2 per second).
struct KeyRepeatMs {
    int delay;
    int period;
};
KeyRepeatMs KeyRepeatTiming(uint8_t bh, uint8_t bl);

// The console font operation's data (32 bytes per character, one byte per
// row, rows beyond the height left zero) for loading cx patterns of bh bytes
// from font, starting at character dx. Characters the call does not load
// keep their present pattern, taken from cur (the console's current font as
// read back: cur_count characters of cur_w x cur_h, rows of (cur_w + 7) / 8
// bytes, 32 rows per character), or stay blank when cur is null. Returns the
// character count (256, or 512 when the loaded range needs it); out must
// hold 512 * 32 bytes.
unsigned BuildVtFont(const uint8_t* font, uint16_t cx, uint16_t dx, uint8_t bh, const uint8_t* cur,
                     unsigned cur_w, unsigned cur_h, unsigned cur_count, uint8_t* out);
constexpr size_t kVtFontBytes = 512 * 32;
