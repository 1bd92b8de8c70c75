#include "tests/support/vterm_screen.h"
#include <vterm.h>

#include <unordered_map>
#include <utility>

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers.
static const uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int UnicodeToCp437(char32_t u) {
    static const std::unordered_map<char32_t, int> table = [] {
        std::unordered_map<char32_t, int> m;
        // Highest first so that a code point shown by several characters
        // maps to the lowest; the blank then goes to 32 (not 0), below.
        for (int ch = 255; ch >= 1; ch--)
            m[Cp437ToUnicode(static_cast<uint8_t>(ch))] = ch;
        m[U' '] = 32;
        m[U'\u221A'] = 251; // the square root sign, where the font shows a check mark
        return m;
    }();
    auto it = table.find(u);
    return it == table.end() ? -1 : it->second;
}

// What the terminal says back (a cursor position report...), kept for the
// test to send to the door.
static void Answer(const char* bytes, size_t len, void* user) {
    static_cast<std::string*>(user)->append(bytes, len);
}

VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, Answer, &answers_);
    VTermState* st = vterm_obtain_state(vt_);
    // Bold is kept as an attribute and turned into the bright foreground
    // here, whatever colour it comes with (the default one included).
    vterm_state_set_bold_highbright(st, 0);
    vs_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(vs_, 1);
}

VtermScreen::~VtermScreen() {
    if (vt_) vterm_free(vt_);
}

void VtermScreen::feed(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += Cp437ToUtf8(c);
    }
    vterm_input_write(vt_, out.data(), out.size());
}

void VtermScreen::feed_utf8(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

// One colour of a cell as a PC colour number 0-15.
static int PcColour(const VTermScreen* vs, VTermColor col, bool is_fg) {
    if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&col) : VTERM_COLOR_IS_DEFAULT_BG(&col))
        return is_fg ? 7 : 0;
    if (VTERM_COLOR_IS_INDEXED(&col) && col.indexed.idx < 16)
        return kAnsiToPc[col.indexed.idx & 7] | (col.indexed.idx & 8);
    // Any other colour: the nearest of the sixteen in the emulator's palette.
    vterm_screen_convert_color_to_rgb(vs, &col);
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 16; i++) {
        VTermColor p;
        vterm_color_indexed(&p, static_cast<uint8_t>(i));
        vterm_screen_convert_color_to_rgb(vs, &p);
        long dr = p.rgb.red - col.rgb.red, dg = p.rgb.green - col.rgb.green,
             db = p.rgb.blue - col.rgb.blue;
        long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return kAnsiToPc[best & 7] | (best & 8);
}

Cell VtermScreen::cell(int x0, int y0) const {
    if (x0 < 0 || x0 >= cols_ || y0 < 0 || y0 >= rows_) return Cell{};
    VTermScreenCell c;
    VTermPos pos{y0, x0};
    vterm_screen_get_cell(vs_, pos, &c);
    Cell out;
    if (c.chars[0] == 0) {
        out.ch = ' ';
    } else {
        int ch = UnicodeToCp437(c.chars[0]);
        out.ch = static_cast<uint8_t>(ch < 0 ? '?' : ch);
    }
    int fg = PcColour(vs_, c.fg, true);
    int bg = PcColour(vs_, c.bg, false);
    if (c.attrs.reverse) std::swap(fg, bg);
    if (c.attrs.bold) fg |= 8;
    if (c.attrs.blink) bg |= 8;
    out.attr = static_cast<uint8_t>((bg & 15) << 4 | (fg & 15));
    return out;
}

bool VtermScreen::default_fg(int x0, int y0) const {
    if (x0 < 0 || x0 >= cols_ || y0 < 0 || y0 >= rows_) return false;
    VTermScreenCell c;
    vterm_screen_get_cell(vs_, VTermPos{y0, x0}, &c);
    return VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
}

bool VtermScreen::default_bg(int x0, int y0) const {
    if (x0 < 0 || x0 >= cols_ || y0 < 0 || y0 >= rows_) return false;
    VTermScreenCell c;
    vterm_screen_get_cell(vs_, VTermPos{y0, x0}, &c);
    return VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
}

std::string VtermScreen::row_text(int row1) const {
    std::string s;
    if (row1 < 1 || row1 > rows_) return s;
    for (int x = 0; x < cols_; x++)
        s += static_cast<char>(cell(x, row1 - 1).ch);
    return s;
}

std::string VtermScreen::take_answers() {
    std::string a;
    a.swap(answers_);
    return a;
}

int VtermScreen::cursor_x() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p.col + 1;
}

int VtermScreen::cursor_y() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p.row + 1;
}
