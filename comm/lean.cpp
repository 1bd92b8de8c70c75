// The lean encoder: a model of the caller's screen and the codes that turn
// it into the operator's screen, choosing the shorter of the ways to get
// there (a cursor move or re-sending the cells between; AVATAR repeat and
// clear area; ANSI erase to the end of the row).
#include "comm/lean.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "comm/linemode.h"
#include "comm/line_state.h"
#include "platform/console.h"
#include "platform/screen.h"

namespace {

constexpr int kRows = 24;
constexpr int kCols = 80;
// PC colour number to ANSI colour order, and back (the table is its own inverse).
constexpr int kPcAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Lean {
    bool active = false;
    Cell model[kRows][kCols];
    int mx = 0, my = 0; // the caller's cursor, 1-based; 0: not known
    int mattr = -1;     // the caller's colour; -1: not known
    int ex = 0, ey = 0; // where the exact output would have left the cursor
    int eattr = -1;     // and its colour
};

Lean g;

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

const Screen& Op() {
    return TheConsole().scr;
}
const Cell& OpCell(int x, int y) {
    return Op().cells[y - 1][x - 1];
}
Cell& Model(int x, int y) {
    return g.model[y - 1][x - 1];
}

// The bytes that show a cell's character on the caller's screen.
std::string CharBytes(uint8_t ch) {
    ch = Shown(ch);
    if (ch < 0x20 || ch == 0x7F) {
        // A control byte would act instead of showing: its glyph in UTF-8,
        // a blank for a CP437 terminal.
        return LineUtf8() ? Cp437ToUtf8(ch) : std::string(" ");
    }
    if (ch >= 0x80 && LineUtf8()) return Cp437ToUtf8(ch);
    return std::string(1, static_cast<char>(ch));
}

void SendChar(uint8_t ch) {
    SendCode(CharBytes(ch));
}

std::string Num(int v) {
    return std::to_string(v);
}

// The colour code from the caller's colour to `a` (blink left out).
std::string ColourCode(int a) {
    a &= 0x7F;
    std::string p;
    if (AVT_MODE) {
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
    if (g.mattr < 0 || ((g.mattr >> 3) & 1) > br) {
        // Not known, or bright going off: from a reset.
        add(0, 0);
        if (br) add(0, 1);
        add('3', fg);
        add('4', bg);
    } else {
        if (br && !((g.mattr >> 3) & 1)) add(0, 1);
        if ((g.mattr & 7) != (a & 7)) add('3', fg);
        if (((g.mattr >> 4) & 7) != ((a >> 4) & 7)) add('4', bg);
    }
    p += 'm';
    return p;
}

// The caller's colour made right for drawing cell c: a blank needs only
// its background.
void ColourFor(const Cell& c) {
    int want = c.attr & 0x7F;
    if (IsBlank(c.ch)) {
        if (g.mattr >= 0 && (g.mattr & 0x70) == (want & 0x70)) return;
        if (g.mattr >= 0) want = (g.mattr & 0x0F) | (want & 0x70);
    } else if (g.mattr == want) {
        return;
    }
    SendCode(ColourCode(want));
    g.mattr = want;
}

// Whether cell x of row y could be re-sent in the caller's colour as it is
// (never a blinking one: the caller's colour does not blink).
bool FitsColour(int x, int y) {
    const Cell& c = OpCell(x, y);
    if (g.mattr < 0 || (c.attr & 0x80)) return false;
    if (IsBlank(c.ch)) return (g.mattr & 0x70) == (c.attr & 0x70);
    return (c.attr & 0x7F) == g.mattr;
}

std::string MoveCode(int x, int y) {
    if (AVT_MODE) {
        std::string s("\x16\x08");
        s += static_cast<char>(y);
        s += static_cast<char>(x);
        return s;
    }
    std::string best("\x1b[");
    best += Num(y);
    best += ';';
    best += Num(x);
    best += 'H';
    if (g.my == y && g.mx > 0) {
        std::string rel;
        if (x == 1) {
            rel = "\r";
        } else {
            const int n = x > g.mx ? x - g.mx : g.mx - x;
            rel = "\x1b[";
            if (n > 1) rel += Num(n);
            rel += x > g.mx ? 'C' : 'D';
        }
        if (rel.size() < best.size()) best = rel;
    }
    return best;
}

// The caller's cursor to (x, y): a code, or the cells between sent again
// when that is shorter.
void MoveTo(int x, int y) {
    if (g.mx == x && g.my == y) return;
    std::string code = MoveCode(x, y);
    if (g.my == y && g.mx > 0 && x > g.mx) {
        size_t fill = 0;
        bool ok = true;
        for (int i = g.mx; i < x && ok; i++) {
            ok = FitsColour(i, y);
            fill += CharBytes(OpCell(i, y).ch).size();
        }
        if (ok && fill <= code.size()) {
            for (int i = g.mx; i < x; i++) {
                SendChar(OpCell(i, y).ch);
                Model(i, y) = Cell{OpCell(i, y).ch, static_cast<uint8_t>(g.mattr)};
            }
            g.mx = x;
            return;
        }
    }
    SendCode(code);
    g.mx = x;
    g.my = y;
}

// After writing a cell at column x: the cursor's column, or not known once
// the last column was written (terminals differ on what comes then).
void Advance(int x) {
    g.mx = x < kCols ? x + 1 : 0;
}

// A blank run from (x, y) to the end of the row, all in one background
// that does not blink.
bool BlankToEnd(int x, int y) {
    const uint8_t bg = OpCell(x, y).attr & 0xF0;
    if (bg & 0x80) return false;
    for (int i = x; i <= kCols; i++) {
        const Cell& c = OpCell(i, y);
        if (!IsBlank(c.ch) || (c.attr & 0xF0) != bg) return false;
    }
    return true;
}

// AVATAR: a blank rectangle from (x, y) worth one clear-area code. Its
// width and height, or false.
bool BlankRect(int x, int y, int& w, int& h) {
    const Cell& first = OpCell(x, y);
    const uint8_t bg = first.attr & 0xF0;
    if (bg & 0x80) return false;
    auto blank = [bg](const Cell& c) { return IsBlank(c.ch) && (c.attr & 0xF0) == bg; };
    w = 0;
    while (x + w <= kCols && blank(OpCell(x + w, y)))
        w++;
    if (w < 3) return false;
    h = 1;
    int differing = 0;
    for (int r = y + 1; r <= kRows; r++) {
        int n = 0;
        bool all = true;
        for (int i = x; i < x + w && all; i++) {
            all = blank(OpCell(i, r));
            n += !SameLook(Model(i, r), OpCell(i, r));
        }
        if (!all) break;
        h++;
        differing += n;
    }
    return h >= 2 && differing > 0;
}

void Flush() {
    const bool utf8 = LineUtf8();
    for (int y = 1; y <= kRows; y++) {
        for (int x = 1; x <= kCols; x++) {
            const Cell& want = OpCell(x, y);
            if (SameLook(Model(x, y), want)) continue;
            int w = 0, h = 0;
            if (AVT_MODE && IsBlank(want.ch) && BlankRect(x, y, w, h)) {
                MoveTo(x, y);
                std::string code("\x16\x0C");
                const uint8_t a = static_cast<uint8_t>(want.attr & 0x7F);
                code += static_cast<char>(a);
                code += static_cast<char>(h);
                code += static_cast<char>(w);
                SendCode(code);
                for (int r = y; r < y + h; r++)
                    for (int i = x; i < x + w; i++)
                        Model(i, r) = Cell{' ', a};
                g.mattr = -1; // terminals differ on the colour after it
                x += w - 1;
                continue;
            }
            if (!AVT_MODE && IsBlank(want.ch) && kCols - x + 1 > 3 && BlankToEnd(x, y)) {
                MoveTo(x, y);
                ColourFor(want);
                SendCode("\x1b[K");
                for (int i = x; i <= kCols; i++)
                    Model(i, y) = Cell{' ', static_cast<uint8_t>(g.mattr)};
                break;
            }
            MoveTo(x, y);
            if (AVT_MODE) {
                // A run of one character in one colour: the repeat code. In
                // UTF-8 its character byte would still be a PC one, so only
                // plain ASCII characters are repeated then.
                int run = 1;
                while (x + run <= kCols && OpCell(x + run, y).ch == want.ch &&
                       (OpCell(x + run, y).attr & 0x7F) == (want.attr & 0x7F))
                    run++;
                const uint8_t ch = Shown(want.ch);
                if (run >= 4 && ch >= 0x20 && ch != 0x7F && !(utf8 && ch >= 0x80)) {
                    ColourFor(want);
                    std::string code("\x19");
                    code += static_cast<char>(ch);
                    code += static_cast<char>(run);
                    SendCode(code);
                    for (int i = x; i < x + run; i++)
                        Model(i, y) = Cell{want.ch, static_cast<uint8_t>(g.mattr)};
                    Advance(x + run - 1);
                    x += run - 1;
                    continue;
                }
            }
            ColourFor(want);
            SendChar(want.ch);
            Model(x, y) = Cell{want.ch, static_cast<uint8_t>(g.mattr)};
            Advance(x);
        }
    }
    if (g.ex > 0 && g.ey > 0) MoveTo(g.ex, g.ey);
}

} // namespace

bool LeanActive() {
    return g.active;
}

void LeanReset() {
    g = Lean{};
}

void LeanBegin() {
    LeanReset();
    if (CurrentLineSettings().output != OutputMode::kLean || PORT == -1) return;
    const Screen& s = Op();
    for (int y = 0; y < kRows; y++)
        std::memcpy(g.model[y], s.cells[y], sizeof g.model[y]);
    g.active = true;
}

void LeanIdle() {
    if (g.active) Flush();
}

void LeanEnd() {
    if (!g.active) return;
    Flush();
    if (g.eattr >= 0 && g.eattr != g.mattr) {
        SendCode(ColourCode(g.eattr));
        g.mattr = g.eattr;
    }
    g.active = false;
}

void LeanNoteText(uint8_t ch) {
    switch (ch) {
    case 7:
        return;
    case 8:
        if (g.ex > 1) g.ex--;
        return;
    case 10:
        if (g.ey > 0 && g.ey < kRows) g.ey++;
        return;
    case 13:
        g.ex = 1;
        return;
    default:
        if (ch < 0x20) return;
        if (g.ex > 0 && g.ex < kCols) g.ex++;
    }
}

void LeanNoteCode(CodeKind kind, int a, int b) {
    switch (kind) {
    case CodeKind::kCursor:
        g.ex = a >= 1 && a <= kCols ? a : 0;
        g.ey = b >= 1 && b <= kRows ? b : 0;
        break;
    case CodeKind::kColour:
        g.eattr = a & 0x7F;
        break;
    case CodeKind::kClear:
        g.ex = g.ey = (AVT_MODE || LineUtf8()) ? 1 : 0;
        break;
    case CodeKind::kArea:
        break;
    }
}
