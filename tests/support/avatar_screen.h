// A caller's AVATAR terminal for tests: AVATAR/0 codes decoded by a small
// state machine of the test's own (colour, cursor, clear screen, clear
// area, repeat), everything else (text and the ANSI codes of the start screen)
// rendered by libvterm.
#pragma once
#include <string>
#include <string_view>

#include "tests/support/vterm_screen.h"

class AvatarScreen {
  public:
    void feed(std::string_view bytes);
    Cell cell(int x0, int y0) const { return vt_.cell(x0, y0); }
    std::string row_text(int row1) const { return vt_.row_text(row1); }
    int cursor_x() const { return vt_.cursor_x(); }
    int cursor_y() const { return vt_.cursor_y(); }

  private:
    void emit(std::string_view s) { vt_.feed(s); }
    VtermScreen vt_;
    int state_ = 0; // 0 text, 1 after ^V, 2 collecting a command's arguments, 3 a ^Y repeat's
    unsigned char cmd_ = 0;
    std::string args_;
    int attr_ = 3;
};
