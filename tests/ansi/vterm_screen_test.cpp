// The test terminal itself: what it reads back for known codes.
#include "tests/support/vterm_screen.h"

#include <gtest/gtest.h>

TEST(VtermScreen, TextAndCursor) {
    VtermScreen v;
    v.feed("ab\r\ncd");
    EXPECT_EQ(v.row_text(1).substr(0, 3), "ab ");
    EXPECT_EQ(v.row_text(2).substr(0, 3), "cd ");
    EXPECT_EQ(v.cursor_x(), 3);
    EXPECT_EQ(v.cursor_y(), 2);
    EXPECT_EQ(v.cell(0, 0), (Cell{'a', 7}));
    EXPECT_EQ(v.cell(5, 5), (Cell{' ', 7}));
}

TEST(VtermScreen, Cp437CharactersComeBack) {
    VtermScreen v;
    std::string all;
    for (int c = 0x80; c <= 0xFF; c++)
        all += static_cast<char>(c);
    v.feed(all);
    for (int c = 0x80; c <= 0xFF; c++) {
        int x = (c - 0x80) % 80, y = (c - 0x80) / 80;
        EXPECT_EQ(v.cell(x, y).ch, c) << "byte " << c;
    }
}

TEST(VtermScreen, ColoursAsPcAttributes) {
    struct Case {
        const char* codes;
        uint8_t attr;
    } cases[] = {
        {"\x1b[31m", 0x04},          // red
        {"\x1b[34;43m", 0x61},       // blue on brown
        {"\x1b[1;32m", 0x0A},        // light green
        {"\x1b[1m", 0x0F},           // bold on the default colour: white
        {"\x1b[5;44m", 0x97},        // blink: bit 7
        {"\x1b[1;31m\x1b[0m", 0x07}, // reset
        {"\x1b[96m", 0x0B},          // bright cyan as such
        {"\x1b[7m", 0x70},           // reverse
    };
    for (auto& c : cases) {
        VtermScreen v;
        v.feed(std::string(c.codes) + "X");
        EXPECT_EQ(v.cell(0, 0), (Cell{'X', c.attr})) << "codes " << (c.codes + 1);
    }
}

TEST(VtermScreen, CursorPositionAndRows) {
    VtermScreen v(24, 80);
    v.feed("\x1b[30;100HZ");
    EXPECT_EQ(v.cell(79, 23).ch, 'Z');
    EXPECT_EQ(v.rows(), 24);
    EXPECT_EQ(v.row_text(25), "");
}
