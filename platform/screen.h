// The local text screen as a model: 80x25 cells of a CP437 character and a PC
// attribute, a cursor and a current attribute. Everything that draws on the
// operator's screen draws here; a renderer shows it on a real terminal.
#pragma once
#include <cstdint>
#include <string>

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

class Screen {
  public:
    static constexpr int W = 80;
    static constexpr int H = 25;

    Cell cells[H][W];
    int cx = 1, cy = 1; // cursor, 1-based, column first
    uint8_t attr = 7;   // current attribute for written text
    bool cursor_visible = true;

    // 0-based access; coordinates outside the screen yield a scratch cell.
    Cell& at(int x, int y);
    const Cell& at(int x, int y) const;

    void clear();              // blanks in the current attribute, cursor home
    void clear_eol();          // blanks from the cursor to the row's end
    void delete_line(int row); // 1-based row removed, rows below move up
    void scroll_up();          // row 1 removed, blank row 25
    void gotoxy(int x, int y); // ignored when outside the screen
    // Writes one character in the current attribute and advances the cursor
    // (wrapping and scrolling at the edges); BEL, BS, LF and CR act as on a PC console.
    void putch(uint8_t ch);
    // Printed text: the character lands at the cursor keeping the cell's
    // attribute; '\n' starts the next row at column 1.
    void print_char(uint8_t ch);

    // One row as text (characters only), for tests and dumps.
    std::string row_text(int row1) const;
    bool operator==(const Screen& o) const;

  private:
    void advance();
    void newline_keep_col();
    Cell scratch_;
};

// The Unicode code point that shows a CP437 character.
char32_t Cp437ToUnicode(uint8_t ch);
// The same as UTF-8 text.
std::string Cp437ToUtf8(uint8_t ch);
