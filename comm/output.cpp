// Mirrored output and the terminal codes of both terminal modes.
#include "comm/output.h"

#include <cstdarg>
#include <cstdio>

#include "comm/conio.h"
#include "comm/fossil.h"
#include "comm/line_state.h"
#include "comm/linemode.h"

// ANSI colour number order to PC colour number.
static const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminal code to the caller only; the line-mode layer keeps its bytes
// as they are and learns what it does.
static void SendRemote(const char* s, int n, CodeKind kind, int a = 0, int b = 0) {
    LineCode(std::string_view(s, static_cast<size_t>(n)), kind, a, b);
}

// The local copy is drawn only when mirror is exactly 1; the caller's byte goes out either way.
// The mask keeps the low eight bits, so a sign-extended character still gives its own code.
int envoi(int ch, int mirror) {
    if (mirror == 1) putch(ch & 0xFF);
    LineText(static_cast<uint8_t>(ch & 0xFF));
    return 0;
}

int block(int mirror, const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap); // longer texts are cut at 255
    va_end(ap);
    for (const char* p = buf; *p; p++)
        envoi(static_cast<uint8_t>(*p), mirror);
    return 0;
}

int position(int x, int y) {
    if (AVT_MODE) {
        // Row goes before column, the reverse of the arguments: position(5, 10) sends 16h 08h 0Ah
        // 05h. The length is passed explicitly because these bytes have no terminator.
        const char code[4] = {0x16, 0x08, static_cast<char>(y), static_cast<char>(x)};
        SendRemote(code, 4, CodeKind::kCursor, x, y);
    } else {
        char code[32];
        int n = snprintf(code, sizeof code, "%c[%d;%dH", 27, y, x);
        SendRemote(code, n, CodeKind::kCursor, x, y);
    }
    gotoxy(x, y);
    return 0;
}

// Takes ANSI numbers (fg 30-37, bg 40-47) and reorders them for the PC attribute, since red and
// blue swap places. For example, 31, 44, bright 1 gives foreground 4 + 8 = 12 and background 1, so
// attribute 1Ch.
int chcoul(int fg, int bg, int bright) {
    int pcfg = kAnsiToPc[(fg - 30) & 7];
    int pcbg = kAnsiToPc[(bg - 40) & 7];
    if (bright == 1) pcfg += 8;
    if (AVT_MODE) {
        const char code[3] = {0x16, 0x01, static_cast<char>(16 * pcbg + pcfg)};
        SendRemote(code, 3, CodeKind::kColour, 16 * pcbg + pcfg);
    } else {
        char code[40];
        int n = snprintf(code, sizeof code, "%c[%d;%d;%dm", 27, bright, fg, bg);
        SendRemote(code, n, CodeKind::kColour, 16 * pcbg + pcfg);
    }
    textcolor(pcfg);
    textbackground(pcbg);
    return 0;
}

// Black gives 0 for both halves, because a zero cannot tell foreground from background;
// ColourFromAttr puts in 30 or 40.
int Convertit(int bits) {
    switch (bits) {
    case 1:
        return 34;
    case 2:
        return 32;
    case 3:
        return 36;
    case 4:
        return 31;
    case 5:
        return 35;
    case 6:
        return 33;
    case 7:
        return 37;
    case 0x10:
        return 44;
    case 0x20:
        return 42;
    case 0x30:
        return 46;
    case 0x40:
        return 41;
    case 0x50:
        return 45;
    case 0x60:
        return 43;
    case 0x70:
        return 47;
    default:
        return 0;
    }
}

// Splits a PC attribute for chcoul: 1Eh becomes 33, 44, bright 1, which chcoul packs back into
// 1Eh. Bit 7 is dropped.
static void ColourFromAttr(int attr) {
    int fg = Convertit(attr & 0x07);
    if (fg == 0) fg = 30;
    int bright = (attr & 0x08) ? 1 : 0;
    int bg = Convertit(attr & 0x70);
    if (bg == 0) bg = 40;
    chcoul(fg, bg, bright);
}

int OutText(int x, int y, const uint8_t* cells) {
    position(x, y);
    for (int i = 0; cells[i] != 0; i += 2) {
        // Colour codes go out only when the attribute differs from the previous cell's; the test
        // for i == 0 sets the first colour and keeps cells[-1] from being read.
        if (i == 0 || cells[i + 1] != cells[i - 1]) ColourFromAttr(cells[i + 1]);
        envoi(cells[i], 1);
    }
    return 0;
}

int Blk(int x, int y, const char* text, int attr) {
    position(x + 1, y + 1);
    ColourFromAttr(attr);
    for (const char* p = text; *p; p++)
        envoi(static_cast<uint8_t>(*p), 1);
    return 0;
}

int clrarea(int attr, int rows, int cols) {
    const char code[5] = {0x16, 0x0C, static_cast<char>(attr), static_cast<char>(rows),
                          static_cast<char>(cols)};
    // The code carries rows first, but the sink expects columns in a and rows in b.
    SendRemote(code, 5, CodeKind::kArea, cols, rows);
    return 0;
}

int cls() {
    clrscr();
    if (AVT_MODE) {
        SendRemote("\x0C", 1, CodeKind::kClear);
    } else {
        char code[8];
        int n = snprintf(code, sizeof code, "%c[2J", 27);
        // The kind matters beyond the bytes: for a UTF-8 ANSI caller the exact sink adds a cursor
        // home after a kClear.
        SendRemote(code, n, CodeKind::kClear);
    }
    return 0;
}
