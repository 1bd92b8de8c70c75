// The caller's terminal as an independent ANSI renderer: libvterm fed with
// the bytes the door sends, read back cell by cell in the local screen's
// terms (a CP437 character and a PC attribute), so that tests can compare
// what the caller sees with the local screen model or with expected cells.
//
// It is a modern terminal, not a PC's ANSI driver; where the two part:
// writing the last column leaves the cursor there until the next character
// (no line feed of its own); CSI s sets margins and homes the cursor, CSI u
// does nothing (no saved position); CSI J and CSI K erase (to the end of the
// screen or line) in the current background; SGR 5 blink and SGR 1 bold
// last until SGR 0 (or 25 and 22); SGR 8 hides text instead of copying the
// background into the foreground.
#pragma once
#include <string>
#include <string_view>

#include "platform/screen.h"

struct VTerm;
struct VTermScreen;

class VtermScreen {
  public:
    explicit VtermScreen(int rows = 25, int cols = 80);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    // Bytes as a BBS caller's terminal gets them: CP437 text (bytes 80h-FFh
    // are the PC's characters), control bytes and escape codes.
    void feed(std::string_view bytes);
    // UTF-8 text and codes, passed to the emulator unchanged.
    void feed_utf8(std::string_view bytes);

    // The cell at 0-based column x0 and line y0: its CP437 character ('?'
    // for a character CP437 lacks, ' ' for an empty cell) and its PC
    // attribute (bits 0-2 foreground, 3 bright, 4-6 background, 7 blink or
    // bright background). Outside the screen: a blank in attribute 7.
    Cell cell(int x0, int y0) const;
    // Whether the cell's foreground or background is the terminal's default
    // colour rather than one of the palette's (libvterm tells them apart:
    // default black and palette black look the same here but not on a
    // terminal with a light default background).
    bool default_fg(int x0, int y0) const;
    bool default_bg(int x0, int y0) const;
    // One line (1-based) as CP437 characters, the full width.
    std::string row_text(int row1) const;
    // The cursor, 1-based, column first.
    int cursor_x() const;
    int cursor_y() const;
    int rows() const { return rows_; }
    // What the terminal answered since the last call (cursor position
    // reports to ESC [ 6 n, in the terminal's own bytes).
    std::string take_answers();
    int cols() const { return cols_; }

  private:
    VTerm* vt_ = nullptr;
    VTermScreen* vs_ = nullptr;
    int rows_, cols_;
    std::string answers_;
};

// The CP437 character shown as code point u, or -1 when none shows it.
int UnicodeToCp437(char32_t u);
