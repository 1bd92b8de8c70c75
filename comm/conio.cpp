// The console operations on the current console's screen model.
#include "comm/conio.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/notes.h"

// Passes console calls on to the current console's screen model and keys. The screen is looked up
// again at each use, so no reference to it is kept between calls. Both printing functions go
// through vprint, which formats, draws and, if asked, also hands the text to OperatorText.
static Screen& S() {
    return TheConsole().scr;
}

void gotoxy(int x, int y) {
    S().gotoxy(x, y);
}
void textcolor(int color) {
    // Replaces the low four bits and bit 7 and keeps the background: colour 12 on 1Fh gives 1Ch.
    S().attr = static_cast<uint8_t>((S().attr & 0x70) | (color & 0x8F));
}
void textbackground(int color) {
    S().attr = static_cast<uint8_t>((S().attr & 0x8F) | ((color & 0x07) << 4));
}
void clrscr() {
    S().clear();
}
void clreol() {
    S().clear_eol();
}
void delline() {
    S().delete_line(S().cy);
}
int putch(int ch) {
    S().putch(static_cast<uint8_t>(ch));
    return ch & 0xFF;
}

int gettext(int left, int top, int right, int bottom, void* dest) {
    auto* out = static_cast<uint8_t*>(dest);
    // A rectangle off the screen or inverted returns 0 with dest untouched. Otherwise dest must
    // hold two bytes a cell, 40 for 10 by 2.
    if (left < 1 || top < 1 || right > Screen::W || bottom > Screen::H || left > right ||
        top > bottom)
        return 0;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) {
            const Cell& c = S().at(x - 1, y - 1);
            *out++ = c.ch;
            *out++ = c.attr;
        }
    return 1;
}

int kbhit() {
    return TheConsole().kbhit() ? 1 : 0;
}
int getch() {
    return TheConsole().getch();
}

static int vprint(bool to_stderr, const char* fmt, va_list ap) {
    char buf[1024];
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    if (n < 0) return n;
    // Measured in the buffer, since vsnprintf returns the length before truncation, which can
    // exceed the 1023 characters kept.
    size_t len = std::strlen(buf);
    for (size_t i = 0; i < len; i++)
        S().print_char(static_cast<uint8_t>(buf[i]));
    if (to_stderr) OperatorText(buf, len);
    return static_cast<int>(len);
}

int lprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vprint(false, fmt, ap);
    va_end(ap);
    return n;
}

int operator_msg(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vprint(!TheConsole().has_terminal(), fmt, ap);
    va_end(ap);
    return n;
}
