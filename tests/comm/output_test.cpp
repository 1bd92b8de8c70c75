// Mirrored output: the exact bytes of every terminal code in both modes and
// the local effect of each operation.
#include <gtest/gtest.h>

#include <string>

#include "comm/conio.h"
#include "comm/output.h"
#include "door/globals.h"
#include "tests/support/door_env.h"

// Puts the ESC byte in front of an ANSI sequence, so the expected strings below can be read as the
// text that follows it.
static std::string Esc(const std::string& s) {
    return "\x1b" + s;
}

// One operation and the bytes it must send. The avatar value goes to DoorEnv: 2 selects AVATAR
// codes and 0 selects ANSI. The bytes are a std::string because AVATAR codes may hold a zero byte.
struct CodeCase {
    const char* what;
    int avatar;
    void (*op)();
    std::string bytes;
};

TEST(Output, TerminalCodes) {
    // Strings that may hold NUL carry an explicit length: black on black ends in 00h, which a
    // plain literal would drop. position takes a 1-based column and row, while Blk counts from 0,
    // so Blk(1, 2) sends row 3, column 2.
    const CodeCase cases[] = {
        {"position 33,2", 2, [] { position(33, 2); }, std::string("\x16\x08\x02\x21", 4)},
        {"position 33,2", 0, [] { position(33, 2); }, Esc("[2;33H")},
        {"bright yellow", 2, [] { chcoul(33, 40, 1); }, std::string("\x16\x01\x0E", 3)},
        {"bright yellow", 0, [] { chcoul(33, 40, 1); }, Esc("[1;33;40m")},
        {"light grey", 2, [] { chcoul(37, 40, 0); }, std::string("\x16\x01\x07", 3)},
        {"light grey", 0, [] { chcoul(37, 40, 0); }, Esc("[0;37;40m")},
        {"black on black", 2, [] { chcoul(30, 40, 0); }, std::string("\x16\x01\x00", 3)},
        {"white on blue", 2, [] { chcoul(37, 44, 1); }, std::string("\x16\x01\x1F", 3)},
        {"cls", 2, [] { cls(); }, "\x0C"},
        {"cls", 0, [] { cls(); }, Esc("[2J")},
        {"Blk ABC 1Fh", 2, [] { Blk(1, 2, "ABC", 0x1F); },
         std::string("\x16\x08\x03\x02\x16\x01\x1F"
                     "ABC",
                     10)},
        {"Blk ABC 1Fh", 0, [] { Blk(1, 2, "ABC", 0x1F); }, Esc("[3;2H") + Esc("[1;37;44m") + "ABC"},
        {"Blk 00h", 0, [] { Blk(0, 0, "", 0x00); }, Esc("[1;1H") + Esc("[0;30;40m")},
        {"Blk 8Fh as 0Fh", 0, [] { Blk(0, 0, "", 0x8F); }, Esc("[1;1H") + Esc("[1;37;40m")},
        {"Blk %", 0, [] { Blk(0, 0, "5%d", 0x07); }, Esc("[1;1H") + Esc("[0;37;40m") + "5%d"},
        {"block [%04d]", 0, [] { block(1, "[%04d]", 7); }, "[0007]"},
    };
    for (const auto& c : cases) {
        // A fresh environment per case, so the sent bytes come from this one operation.
        DoorEnv env(true, c.avatar);
        c.op();
        EXPECT_EQ(env.line.sent, c.bytes) << c.what << (c.avatar ? " (AVATAR)" : " (ANSI)");
    }
}

TEST(Output, LocalEffects) {
    for (int avatar : {0, 2}) {
        DoorEnv env(true, avatar);
        position(33, 2);
        EXPECT_EQ(env.scr().cx, 33);
        EXPECT_EQ(env.scr().cy, 2);
        chcoul(33, 40, 1);
        EXPECT_EQ(env.scr().attr, 0x0E);
        Blk(1, 2, "ABC", 0x1F);
        EXPECT_EQ(env.scr().row_text(3).substr(1, 3), "ABC");
        for (int x = 1; x <= 3; x++)
            EXPECT_EQ(env.scr().at(x, 2).attr, 0x1F);
        // The cell left of the text keeps 07h, which shows that Blk colours no more than the cells
        // it writes.
        EXPECT_EQ(env.scr().at(0, 2).attr, 0x07);
    }
}

TEST(Output, ColourMappingOfEveryPair) {
    // Maps the ANSI colour order to the PC attribute order, where red and blue swap places. For
    // example 33 on 44, bright, gives 16 * 1 + 6 + 8 = 30, or 1Eh.
    const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int fg = 30; fg <= 37; fg++)
        for (int bg = 40; bg <= 47; bg++)
            for (int bright = 0; bright <= 1; bright++) {
                DoorEnv env(true, 2);
                chcoul(fg, bg, bright);
                uint8_t a = static_cast<uint8_t>(16 * pc[bg - 40] + pc[fg - 30] + 8 * bright);
                // The attribute is appended as one char because 30 on 40 without bright gives 00h.
                ASSERT_EQ(env.line.sent, std::string("\x16\x01", 2) + static_cast<char>(a));
                ASSERT_EQ(env.scr().attr, a);
            }
}

TEST(Output, ConvertitTable) {
    const int fg[8] = {0, 34, 32, 36, 31, 35, 33, 37};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(Convertit(i), fg[i]);
        // A value in the high nibble is a background: 10h gives 34 + 10 = 44. Zero gives 0 in both
        // forms.
        EXPECT_EQ(Convertit(i * 16), i ? fg[i] + 10 : 0);
    }
    // The blink bit alone and a value with both nibbles set are not in the table and give 0.
    EXPECT_EQ(Convertit(0x80), 0);
    EXPECT_EQ(Convertit(0x11), 0);
}

TEST(Output, OutTextSendsOneColourCodePerRun) {
    DoorEnv env(true, 0);
    // Character and attribute pairs, ended by a zero character. A and B share 1Fh, so one colour
    // code covers both.
    const uint8_t cells[] = {'A', 0x1F, 'B', 0x1F, 'C', 0x07, 0};
    OutText(5, 6, cells);
    EXPECT_EQ(env.line.sent, Esc("[6;5H") + Esc("[1;37;44m") + "AB" + Esc("[0;37;40m") + "C");
    EXPECT_EQ(env.scr().at(4, 5), (Cell{'A', 0x1F}));
    EXPECT_EQ(env.scr().at(6, 5), (Cell{'C', 0x07}));
}

TEST(Output, EnvoiMirrorsOnlyWithFlagOne) {
    DoorEnv env(true, 0);
    gotoxy(1, 1);
    envoi('X', 0);
    envoi('Y', 2);
    // Flags 0 and 2 send the character but leave the local screen alone.
    EXPECT_EQ(env.scr().at(0, 0).ch, ' ');
    envoi(0x141, 1); // the low 8 bits count
    EXPECT_EQ(env.scr().at(0, 0).ch, 'A');
    EXPECT_EQ(env.line.sent, "XYA");
    block(0, "hidden");
    EXPECT_EQ(env.scr().at(1, 0).ch, ' ');
}

TEST(Output, BlockCutsAt255) {
    DoorEnv env(true, 0);
    std::string big(400, 'x');
    block(0, "%s", big.c_str());
    EXPECT_EQ(env.line.sent.size(), 255u);
}

TEST(Output, LocalModeKeepsEveryLocalEffect) {
    DoorEnv env(false, 0);
    chcoul(32, 44, 1);
    cls();
    Blk(9, 9, "HI", 0x4E);
    EXPECT_TRUE(env.line.calls.empty());
    // chcoul(32, 44, 1) is 16 * 1 + 2 + 8 = 1Ah, and cls fills the screen with that current
    // attribute even though nothing goes to the line.
    EXPECT_EQ(env.scr().at(0, 0).attr, 0x1A);
    EXPECT_EQ(env.scr().at(9, 9), (Cell{'H', 0x4E}));
}
