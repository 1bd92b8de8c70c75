// The BIOS services on Linux: the cursor shape on any terminal, the font and
// keyboard repeat only on a virtual console (here a pseudo-terminal, where
// they must do nothing), and the font and repeat data they would hand over.
#include "platform/linux_bios.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "platform/headless_console.h"

namespace {

// Owns both ends of an 80 by 25 pseudo-terminal. If openpty fails both stay -1, which the
// destructor skips and tests that need a terminal catch by asserting slave >= 0. Don't copy it,
// since each copy would close the same descriptors.
struct Pty {
    int master = -1, slave = -1;
    Pty() {
        struct winsize ws {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) master = slave = -1;
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    // What reached the terminal so far, up to a mark written after it.
    std::string written() {
        // The mark goes in through the slave, as the tested code's output would, so it comes out
        // of the master after everything written earlier. An empty result thus proves silence,
        // while "?" means the mark could not be written or never arrived.
        static const char mark[] = "<end>";
        if (write(slave, mark, 5) != 5) return "?";
        std::string got;
        // One read may deliver only part of the mark, so the search runs over all the text
        // gathered. The wait is bounded: 100 polls of 100 ms, about ten seconds at worst.
        for (int i = 0; i < 100 && got.find(mark) == std::string::npos; i++) {
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        size_t at = got.find(mark);
        return at == std::string::npos ? "?" : got.substr(0, at);
    }
};

// 256 characters of 16 rows. Neighbouring bytes differ by 7 or 8, so a copy that is one row off
// shows up; character 1, row 0 is i = 16, giving 112 + 1 = 113.
std::vector<uint8_t> TestFont() {
    std::vector<uint8_t> f(4096);
    for (int i = 0; i < 4096; i++)
        f[i] = static_cast<uint8_t>(i * 7 + i / 16);
    return f;
}

TEST(LinuxBios, CursorShapeShowsOrHidesTheCursor) {
    // Two things hide the cursor: bit 5 of CH, or a start row below the end row. 0x2E has start 14
    // and end 15, so only the bit hides it; 0x14 with 0x00 starts at 20 and ends at 0.
    struct {
        uint8_t ch, cl;
        bool visible;
    } cases[] = {
        {0x14, 0x00, false}, {0x06, 0x07, true},  {0x20, 0x07, false},
        {0x00, 0x0F, true},  {0x2E, 0x0F, false}, {0x08, 0x07, false},
    };
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    HeadlessConsole con;
    LinuxBios bios(&con, pty.slave);
    for (const auto& c : cases) {
        // Start from the opposite state, so a call that changes nothing fails.
        con.scr.cursor_visible = !c.visible;
        bios.SetCursorShape(c.ch, c.cl);
        EXPECT_EQ(con.scr.cursor_visible, c.visible)
            << std::hex << "CH=" << int(c.ch) << " CL=" << int(c.cl);
    }
}

TEST(LinuxBios, FontAndRepeatDoNothingOffAVirtualConsole) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    struct termios before {};
    // Taken before LinuxBios is built, so a change made by its constructor would show too.
    tcgetattr(pty.slave, &before);
    HeadlessConsole con;
    LinuxBios bios(&con, pty.slave);
    EXPECT_FALSE(bios.on_vt());
    std::vector<uint8_t> font = TestFont();
    bios.LoadFont(font.data(), 255, 0, 0, 16);
    bios.SetKeyRepeat(0, 0);
    EXPECT_EQ(pty.written(), "");
    struct termios after {};
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(con.scr.cursor_visible);
}

// Apart from on_vt(), the check is that the calls return without a crash.
TEST(LinuxBios, WithoutTerminalOrConsoleNothingHappens) {
    LinuxBios bios(nullptr, -1);
    EXPECT_FALSE(bios.on_vt());
    std::vector<uint8_t> font = TestFont();
    bios.SetCursorShape(0x14, 0x00);
    bios.LoadFont(font.data(), 255, 0, 0, 16);
    bios.SetKeyRepeat(0, 0);
}

TEST(LinuxBios, OnlyVirtualConsolesCount) {
    Pty pty;
    EXPECT_FALSE(IsLinuxVt(-1));
    EXPECT_FALSE(IsLinuxVt(pty.slave));
    int null_fd = open("/dev/null", O_RDWR);
    EXPECT_FALSE(IsLinuxVt(null_fd));
    close(null_fd);
}

TEST(KeyRepeatTiming, PcCodesToMilliseconds) {
    // Delay is 250 ms times (low two bits of BH + 1). Adding 8 to BL doubles the period: 0x04,
    // 0x0C and 0x14 give 50, 100 and 200 ms. The 0xFF row shows that higher bits are ignored.
    struct {
        uint8_t bh, bl;
        int delay, period;
    } cases[] = {
        {0, 0x00, 250, 33},  {1, 0x00, 500, 33},  {3, 0x00, 1000, 33}, {0, 0x0C, 250, 100},
        {0, 0x14, 250, 200}, {0, 0x1F, 250, 500}, {2, 0x04, 750, 50},  {0xFF, 0xFF, 1000, 500},
    };
    for (const auto& c : cases) {
        KeyRepeatMs t = KeyRepeatTiming(c.bh, c.bl);
        EXPECT_EQ(t.delay, c.delay) << int(c.bh) << "/" << int(c.bl);
        EXPECT_EQ(t.period, c.period) << int(c.bh) << "/" << int(c.bl);
    }
}

// The console's font as read back: count characters of w x h, each row
// (w + 7) / 8 bytes, 32 rows per character; row r of character c filled
// with a byte that tells them apart.
std::vector<uint8_t> CurrentFont(unsigned w, unsigned h, unsigned count) {
    // Width 9 rounds up to 2 bytes. The first byte depends on the row alone, so row 7 is 0xA7 in
    // every character; 0x55 marks the bytes that must not be picked up.
    unsigned rb = (w + 7) / 8;
    std::vector<uint8_t> f(512 * 32 * 4);
    for (unsigned c = 0; c < count; c++)
        for (unsigned r = 0; r < h; r++)
            for (unsigned b = 0; b < rb; b++)
                f[(c * 32 + r) * rb + b] = static_cast<uint8_t>(b == 0 ? 0xA0 + r : 0x55);
    return f;
}

TEST(BuildVtFont, LoadsThePatternsAndKeepsCharacter255) {
    std::vector<uint8_t> font = TestFont();
    std::vector<uint8_t> out(kVtFontBytes);
    // Widths 9 and 16 have two bytes per row in the present font, of which only the first may
    // reach the 8-pixel output.
    for (unsigned w : {8u, 9u, 16u}) {
        std::vector<uint8_t> cur = CurrentFont(w, 16, 256);
        unsigned count = BuildVtFont(font.data(), 255, 0, 16, cur.data(), w, 16, 256, out.data());
        EXPECT_EQ(count, 256u);
        for (int c = 0; c < 255; c++)
            for (int r = 0; r < 32; r++)
                ASSERT_EQ(out[c * 32 + r], r < 16 ? font[c * 16 + r] : 0)
                    << "char " << c << " row " << r << " width " << w;
        for (int r = 0; r < 32; r++)
            EXPECT_EQ(out[255 * 32 + r], r < 16 ? 0xA0 + r : 0) << "row " << r << " width " << w;
    }
}

TEST(BuildVtFont, WithoutThePresentFontTheRestIsBlank) {
    std::vector<uint8_t> font = TestFont();
    // Filled with 0xEE so that the zeros below must have been written.
    std::vector<uint8_t> out(kVtFontBytes, 0xEE);
    EXPECT_EQ(BuildVtFont(font.data(), 255, 0, 16, nullptr, 0, 0, 0, out.data()), 256u);
    for (int r = 0; r < 32; r++)
        EXPECT_EQ(out[255 * 32 + r], 0);
    EXPECT_EQ(out[254 * 32 + 15], font[254 * 16 + 15]);
}

TEST(BuildVtFont, ShorterPresentFontAndOtherRanges) {
    std::vector<uint8_t> font = TestFont();
    std::vector<uint8_t> out(kVtFontBytes);
    // A present font of 8 rows: its rows fill the top, the rest stays blank.
    std::vector<uint8_t> cur = CurrentFont(8, 8, 512);
    // Replaces characters 64 to 79, so 63 and 80 must still come from the present font. The range
    // ends below 256, so the result is 256 even though the present font has 512.
    EXPECT_EQ(BuildVtFont(font.data(), 16, 64, 16, cur.data(), 8, 8, 512, out.data()), 256u);
    EXPECT_EQ(out[63 * 32 + 7], 0xA7);
    EXPECT_EQ(out[63 * 32 + 8], 0);
    EXPECT_EQ(out[64 * 32 + 0], font[0]);
    EXPECT_EQ(out[79 * 32 + 15], font[15 * 16 + 15]);
    EXPECT_EQ(out[80 * 32 + 0], 0xA0);
    // A range past character 255 needs a 512-character font.
    EXPECT_EQ(BuildVtFont(font.data(), 100, 200, 16, cur.data(), 8, 8, 512, out.data()), 512u);
    // Source patterns count from the start of the range: character 299 is pattern 299 - 200 = 99,
    // and 300 is the first one kept.
    EXPECT_EQ(out[299 * 32 + 3], font[99 * 16 + 3]);
    EXPECT_EQ(out[300 * 32 + 3], 0xA3);
}

} // namespace
