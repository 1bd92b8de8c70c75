// The lean encoder: walks the rows of the operator's screen against its
// model of the caller's, choosing the shorter of the ways to get there (a
// cursor move or re-sending the cells between; AVATAR repeat and clear
// area; ANSI erase to the end of the row).
#include "comm/lean.h"

#include <cstring>
#include <string>

namespace {

constexpr int kRows = LeanScreen::kRows;
constexpr int kCols = LeanScreen::kCols;
// PC colour number to ANSI colour order, and back (the table is its own inverse).
constexpr int kPcAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsBlank(uint8_t c) {
    return c == ' ' || c == 0 || c == 255;
}
uint8_t Shown(uint8_t c) {
    return c == 0 ? ' ' : c;
}

// What a person sees of a cell: a blank shows only its background (bit 7
// included: blink, or a bright background on a terminal with iCE colours).
bool SameLook(const Cell& a, const Cell& b) {
    if (Shown(a.ch) != Shown(b.ch)) return false;
    if (IsBlank(a.ch)) return (a.attr & 0xF0) == (b.attr & 0xF0);
    return a.attr == b.attr;
}

std::string Num(int v) {
    return std::to_string(v);
}

// One frame's work: the caller's screen as it changes, the operator's, and
// the bytes so far.
class Frame {
  public:
    Frame(LeanScreen& m, const Screen& op, LeanCodes codes, size_t budget)
        : m_(m), op_(op), c_(codes), budget_(budget) {}
    // False when the budget ran out before the last changed cell.
    bool Cells();
    void MoveTo(int x, int y);
    void Colour(int a) {
        if (a == m_.attr) return;
        out_ += ColourCode(a);
        m_.attr = a;
    }
    std::string& out() { return out_; }

  private:
    const Cell& OpCell(int x, int y) const { return op_.cells[y - 1][x - 1]; }
    Cell& Model(int x, int y) { return m_.cells[y - 1][x - 1]; }
    LeanCell& State(int x, int y) { return m_.state[y - 1][x - 1]; }
    bool Before(int x, int y) const { return m_.state[y - 1][x - 1] == LeanCell::kBefore; }
    // Cell (x, y) as the caller now has it, sent in the caller's colour.
    void Sent(int x, int y, Cell c) {
        Model(x, y) = c;
        State(x, y) = LeanCell::kSure;
    }
    std::string CharBytes(uint8_t ch) const;
    void SendChar(uint8_t ch) { out_ += CharBytes(ch); }
    std::string ColourCode(int a) const;
    void ColourFor(const Cell& c);
    bool FitsColour(int x, int y) const;
    std::string MoveCode(int x, int y) const;
    void Advance(int x) { m_.x = x < kCols ? x + 1 : 0; }
    bool BlankToEnd(int x, int y) const;
    bool BlankRect(int x, int y, int& w, int& h);

    LeanScreen& m_;
    const Screen& op_;
    const LeanCodes c_;
    const size_t budget_;
    std::string out_;
};

// The bytes that show a cell's character on the caller's screen.
std::string Frame::CharBytes(uint8_t ch) const {
    ch = Shown(ch);
    if (ch < 0x20 || ch == 0x7F) {
        // A control byte would act instead of showing: its glyph in UTF-8,
        // a blank for a CP437 terminal.
        return c_.utf8 ? Cp437ToUtf8(ch) : std::string(" ");
    }
    if (ch >= 0x80 && c_.utf8) return Cp437ToUtf8(ch);
    return std::string(1, static_cast<char>(ch));
}

// The colour code from the caller's colour to `a` (blink left out).
std::string Frame::ColourCode(int a) const {
    a &= 0x7F;
    std::string p;
    if (c_.avatar) {
        p += '\x16';
        p += '\x01';
        p += static_cast<char>(a);
        return p;
    }
    const int fg = kPcAnsi[a & 7], bg = kPcAnsi[(a >> 4) & 7], br = (a >> 3) & 1;
    p += "\x1b[";
    auto add = [&p](char kind, int v) {
        if (p.size() > 2) p += ';';
        if (kind) p += kind;
        p += static_cast<char>('0' + v);
    };
    if (m_.attr < 0 || ((m_.attr >> 3) & 1) > br) {
        // Not known, or bright going off: from a reset.
        add(0, 0);
        if (br) add(0, 1);
        add('3', fg);
        add('4', bg);
    } else {
        if (br && !((m_.attr >> 3) & 1)) add(0, 1);
        if ((m_.attr & 7) != (a & 7)) add('3', fg);
        if (((m_.attr >> 4) & 7) != ((a >> 4) & 7)) add('4', bg);
    }
    p += 'm';
    return p;
}

// The caller's colour made right for drawing cell c: a blank needs only
// its background.
void Frame::ColourFor(const Cell& c) {
    int want = c.attr & 0x7F;
    if (IsBlank(c.ch)) {
        if (m_.attr >= 0 && (m_.attr & 0x70) == (want & 0x70)) return;
        if (m_.attr >= 0) want = (m_.attr & 0x0F) | (want & 0x70);
    } else if (m_.attr == want) {
        return;
    }
    out_ += ColourCode(want);
    m_.attr = want;
}

// Whether cell x of row y could be re-sent in the caller's colour as it is
// (never a blinking one: the caller's colour does not blink).
bool Frame::FitsColour(int x, int y) const {
    const Cell& c = OpCell(x, y);
    if (m_.attr < 0 || (c.attr & 0x80) || Before(x, y)) return false;
    if (IsBlank(c.ch)) return (m_.attr & 0x70) == (c.attr & 0x70);
    return (c.attr & 0x7F) == m_.attr;
}

// A cursor code with a count: ESC [ n f, the count left out when it is 1.
std::string Csi(int n, char f) {
    std::string s("\x1b[");
    if (n != 1) s += Num(n);
    s += f;
    return s;
}

std::string Times(const char* code, int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += code;
    return s;
}

const std::string& Shorter(const std::string& a, const std::string& b) {
    return b.size() < a.size() ? b : a;
}

// The shortest way from the caller's cursor to (x, y): an absolute move,
// or a vertical part (line feeds, up or down codes) and a horizontal one
// (carriage return, backspaces, left or right codes, or a carriage return
// and a right code), in codes every ANSI.SYS-level or AVATAR/0 terminal
// knows. The relative ways need the cursor known.
std::string Frame::MoveCode(int x, int y) const {
    std::string best;
    if (c_.avatar) {
        best = "\x16\x08";
        best += static_cast<char>(y);
        best += static_cast<char>(x);
    } else if (x == 1 && y == 1) {
        best = "\x1b[H";
    } else {
        best = "\x1b[";
        best += Num(y);
        if (x != 1) {
            best += ';';
            best += Num(x);
        }
        best += 'H';
    }
    if (m_.x <= 0 || m_.y <= 0) return best;
    std::string v;
    if (y > m_.y) {
        const int n = y - m_.y;
        v = Shorter(std::string(static_cast<size_t>(n), '\n'),
                    c_.avatar ? Times("\x16\x04", n) : Csi(n, 'B'));
    } else if (y < m_.y) {
        const int n = m_.y - y;
        v = c_.avatar ? Times("\x16\x03", n) : Csi(n, 'A');
    }
    std::string h;
    if (x < m_.x) {
        const int n = m_.x - x;
        h = Shorter(std::string(static_cast<size_t>(n), '\b'),
                    c_.avatar ? Times("\x16\x05", n) : Csi(n, 'D'));
        if (x == 1) h.assign(1, '\r');
    } else if (x > m_.x) {
        const int n = x - m_.x;
        h = c_.avatar ? Times("\x16\x06", n) : Csi(n, 'C');
        const int from1 = x - 1;
        std::string cr(1, '\r');
        cr += c_.avatar ? Times("\x16\x06", from1) : Csi(from1, 'C');
        h = Shorter(h, cr);
    }
    if (v.size() + h.size() < best.size()) best = v + h;
    return best;
}

// The caller's cursor to (x, y): a code, or the cells between sent again
// when that is shorter.
void Frame::MoveTo(int x, int y) {
    if (m_.x == x && m_.y == y) return;
    std::string code = MoveCode(x, y);
    if (m_.y == y && m_.x > 0 && x > m_.x) {
        size_t fill = 0;
        bool ok = true;
        for (int i = m_.x; i < x && ok; i++) {
            ok = FitsColour(i, y);
            fill += CharBytes(OpCell(i, y).ch).size();
        }
        if (ok && fill <= code.size()) {
            for (int i = m_.x; i < x; i++) {
                SendChar(OpCell(i, y).ch);
                Sent(i, y, Cell{OpCell(i, y).ch, static_cast<uint8_t>(m_.attr)});
            }
            m_.x = x;
            return;
        }
    }
    out_ += code;
    m_.x = x;
    m_.y = y;
}

// A blank run from (x, y) to the end of the row, all in one background
// that does not blink, and none of it left as it was before.
bool Frame::BlankToEnd(int x, int y) const {
    const uint8_t bg = OpCell(x, y).attr & 0xF0;
    if (bg & 0x80) return false;
    for (int i = x; i <= kCols; i++) {
        const Cell& c = OpCell(i, y);
        if (!IsBlank(c.ch) || (c.attr & 0xF0) != bg || Before(i, y)) return false;
    }
    return true;
}

// AVATAR: a blank rectangle from (x, y) worth one clear-area code. Its
// width and height, or false.
bool Frame::BlankRect(int x, int y, int& w, int& h) {
    const Cell& first = OpCell(x, y);
    const uint8_t bg = first.attr & 0xF0;
    if (bg & 0x80) return false;
    auto blank = [this, bg](int i, int r) {
        const Cell& c = OpCell(i, r);
        return IsBlank(c.ch) && (c.attr & 0xF0) == bg && !Before(i, r);
    };
    w = 0;
    while (x + w <= kCols && blank(x + w, y))
        w++;
    if (w < 3) return false;
    h = 1;
    int differing = 0;
    for (int r = y + 1; r <= kRows; r++) {
        int n = 0;
        bool all = true;
        for (int i = x; i < x + w && all; i++) {
            all = blank(i, r);
            n += !SameLook(Model(i, r), OpCell(i, r)) || State(i, r) == LeanCell::kRedraw;
        }
        if (!all) break;
        h++;
        differing += n;
    }
    return h >= 2 && differing > 0;
}

bool Frame::Cells() {
    for (int y = 1; y <= kRows; y++) {
        for (int x = 1; x <= kCols; x++) {
            const Cell& want = OpCell(x, y);
            if (SameLook(Model(x, y), want) && State(x, y) != LeanCell::kRedraw) continue;
            if (out_.size() >= budget_) return false;
            int w = 0, h = 0;
            if (c_.avatar && IsBlank(want.ch) && BlankRect(x, y, w, h)) {
                MoveTo(x, y);
                std::string code("\x16\x0C");
                const uint8_t a = static_cast<uint8_t>(want.attr & 0x7F);
                code += static_cast<char>(a);
                code += static_cast<char>(h);
                code += static_cast<char>(w);
                out_ += code;
                for (int r = y; r < y + h; r++)
                    for (int i = x; i < x + w; i++)
                        Sent(i, r, Cell{' ', a});
                m_.attr = -1; // terminals differ on the colour after it
                x += w - 1;
                continue;
            }
            if (!c_.avatar && IsBlank(want.ch) && kCols - x + 1 > 3 && BlankToEnd(x, y)) {
                MoveTo(x, y);
                ColourFor(want);
                out_ += "\x1b[K";
                for (int i = x; i <= kCols; i++)
                    Sent(i, y, Cell{' ', static_cast<uint8_t>(m_.attr)});
                break;
            }
            MoveTo(x, y);
            if (c_.avatar) {
                // A run of one character in one colour: the repeat code. In
                // UTF-8 its character byte would still be a PC one, so only
                // plain ASCII characters are repeated then.
                int run = 1;
                while (x + run <= kCols && OpCell(x + run, y).ch == want.ch &&
                       (OpCell(x + run, y).attr & 0x7F) == (want.attr & 0x7F) &&
                       !Before(x + run, y))
                    run++;
                const uint8_t ch = Shown(want.ch);
                if (run >= 4 && ch >= 0x20 && ch != 0x7F && !(c_.utf8 && ch >= 0x80)) {
                    ColourFor(want);
                    std::string code("\x19");
                    code += static_cast<char>(ch);
                    code += static_cast<char>(run);
                    out_ += code;
                    for (int i = x; i < x + run; i++)
                        Sent(i, y, Cell{want.ch, static_cast<uint8_t>(m_.attr)});
                    Advance(x + run - 1);
                    x += run - 1;
                    continue;
                }
            }
            ColourFor(want);
            SendChar(want.ch);
            Sent(x, y, Cell{want.ch, static_cast<uint8_t>(m_.attr)});
            Advance(x);
        }
    }
    return true;
}

} // namespace

LeanScreen LeanScreenOf(const Screen& s, LeanCell state) {
    LeanScreen c;
    for (int y = 0; y < kRows; y++) {
        std::memcpy(c.cells[y], s.cells[y], sizeof c.cells[y]);
        for (int x = 0; x < kCols; x++)
            c.state[y][x] = state;
    }
    return c;
}

std::string LeanFrame(const LeanScreen& last, const Screen& next, const LeanTarget& target,
                      LeanCodes codes, LeanScreen* after, size_t budget, bool* whole) {
    LeanScreen m = last;
    Frame f(m, next, codes, budget);
    const bool all = f.Cells();
    if (whole) *whole = all;
    if (all && target.x > 0 && target.y > 0) f.MoveTo(target.x, target.y);
    if (all && target.attr >= 0) f.Colour(target.attr & 0x7F);
    if (after) *after = m;
    return std::move(f.out());
}
