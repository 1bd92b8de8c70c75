// A caller's terminal on the scripted line, for the line-mode tests: every
// byte the door sends is fed to an independent screen (libvterm taking UTF-8
// or CP437, or the test AVATAR screen), and what the terminal answers (a
// cursor position report) arrives as the caller's bytes. Also the guard
// that puts the line modes back to their defaults.
#pragma once
#include <string>

#include "comm/linemode.h"
#include "tests/browse/screen_script.h"
#include "tests/support/avatar_screen.h"
#include "tests/support/vterm_screen.h"

struct LineModeGuard {
    explicit LineModeGuard(Charset cs, OutputMode out = OutputMode::kExact) {
        LineSettings s;
        s.charset = cs;
        s.output = out;
        SetLineSettings(s);
    }
    ~LineModeGuard() { SetLineSettings(LineSettings{}); }
    LineModeGuard(const LineModeGuard&) = delete;
    LineModeGuard& operator=(const LineModeGuard&) = delete;
};

// The operator's screen read like the caller's screens (for DiffRows).
struct OpScreen {
    const Screen& s;
    Cell cell(int x0, int y0) const { return s.at(x0, y0); }
    std::string row_text(int row1) const { return s.row_text(row1); }
};

enum class Term { kUtf8, kCp437, kAvatar };

class TerminalLine : public CallerLine {
  public:
    explicit TerminalLine(Term kind) : kind_(kind) {}
    bool silent = false; // the terminal answers nothing
    VtermScreen vt;      // the caller's screen (kUtf8, kCp437)
    AvatarScreen avt;    // the caller's screen (kAvatar)

    Cell cell(int x0, int y0) const {
        return kind_ == Term::kAvatar ? avt.cell(x0, y0) : vt.cell(x0, y0);
    }
    std::string row_text(int row1) const {
        return kind_ == Term::kAvatar ? avt.row_text(row1) : vt.row_text(row1);
    }
    int cursor_x() const { return kind_ == Term::kAvatar ? avt.cursor_x() : vt.cursor_x(); }
    int cursor_y() const { return kind_ == Term::kAvatar ? avt.cursor_y() : vt.cursor_y(); }

    uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override {
        const uint16_t r = CallerLine::Int14(ah, al, dx);
        if (ah == fossil::kTransmitNoWait && r == 1) {
            const char c = static_cast<char>(al);
            std::string_view b(&c, 1);
            if (kind_ == Term::kUtf8)
                vt.feed_utf8(b);
            else if (kind_ == Term::kCp437)
                vt.feed(b);
            else
                avt.feed(b);
            std::string a = vt.take_answers();
            if (!silent) queue(a);
        }
        return r;
    }

  private:
    Term kind_;
};
