// The local picture against an independent ANSI renderer: the bytes the
// player sent to the caller, fed to libvterm, must show the same characters
// in the same colours as the player drew on lines 1-24.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ansi/player.h"
#include "comm/conio.h"
#include "tests/ansi/play_support.h"
#include "tests/support/avatar_screen.h"
#include "tests/support/door_env.h"
#include "tests/support/vterm_screen.h"

namespace {

std::string Utf8Rows(const Screen& s, int rows) {
    std::string out;
    for (int y = 0; y < rows; y++) {
        out += '|';
        for (int x = 0; x < Screen::W; x++)
            out += Cp437ToUtf8(s.at(x, y).ch);
        out += "|\n";
    }
    return out;
}

template <class V> std::string Utf8Rows(const V& v, int rows) {
    std::string out;
    for (int y = 0; y < rows; y++) {
        out += '|';
        for (int x = 0; x < Screen::W; x++)
            out += Cp437ToUtf8(v.cell(x, y).ch);
        out += "|\n";
    }
    return out;
}

// Every cell of lines 1..rows that differs, as readable lines (the first
// few), empty when both show the same.
template <class V> std::string Differences(const Screen& s, const V& v, int rows) {
    std::string out;
    int n = 0;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < Screen::W; x++) {
            Cell a = s.at(x, y), b = v.cell(x, y);
            if (a == b) continue;
            if (++n <= 12) {
                char line[120];
                std::snprintf(line, sizeof line,
                              "line %d col %d: player '%s' %02X, terminal '%s' %02X\n", y + 1,
                              x + 1, Cp437ToUtf8(a.ch).c_str(), a.attr, Cp437ToUtf8(b.ch).c_str(),
                              b.attr);
                out += line;
            }
        }
    if (n > 12) out += "... " + std::to_string(n - 12) + " more\n";
    if (n) out += "player:\n" + Utf8Rows(s, rows) + "terminal:\n" + Utf8Rows(v, rows);
    return out;
}

class AgainstVterm : public ::testing::Test {
  protected:
    DoorEnv env{true};
    PromptConsole con;

    void SetUp() override {
        con.terminal = false; // the picture plays through without waiting
        SetConsole(&con);
    }
    void TearDown() override { SetConsole(nullptr); }

    // Plays the bytes as the start screen; the terminal gets what was sent.
    std::string Compare(std::string_view bytes, int term_rows = 25) {
        WriteFile(env.path("tag.ans"), bytes);
        Ansi(env.path("tag.ans").c_str());
        VtermScreen v(term_rows, 80);
        v.feed(env.line.sent);
        if (std::getenv("QRIX_SHOW_ANSI")) std::fputs(Utf8Rows(con.scr, 25).c_str(), stdout);
        return Differences(con.scr, v, 24);
    }
};

const std::string E = "\x1b[";

TEST_F(AgainstVterm, TextAndColours) {
    std::string a = E + "0mplain text, then " + E + "1mbold" + E + "0m and " + E + "31mred" + E +
                    "32mgreen" + E + "33mbrown" + E + "34mblue" + E + "35mmagenta" + E + "36mcyan" +
                    E + "37mgrey" + E + "0m\n";
    for (int fg = 30; fg <= 37; fg++) {
        for (int bg = 40; bg <= 47; bg++)
            a += E + std::to_string(fg) + ";" + std::to_string(bg) + "m ab " + E + "1m cd " + E +
                 "0m";
        a += "\n";
    }
    a += E + "1;33;44m bright on blue " + E + "37m still bold " + E + "0m back\n";
    a += E + "m" + E + ";34m" + "\xb0\xb1\xb2\xdb\xdc\xdf\xc9\xcd\xbb\xba\xc8\xbc\xfb" + E + "0m\n";
    std::string d = Compare(a);
    EXPECT_TRUE(d.empty()) << d;
}

TEST_F(AgainstVterm, CursorPositionAndMoves) {
    std::string a = E + "2J" + E + "H";
    a += E + "5;10H" + E + "1;36m\xc9" + std::string(20, '\xcd') + "\xbb";
    for (int r = 6; r <= 9; r++)
        a += E + std::to_string(r) + ";10H\xba" + E + "20C\xba";
    a += E + "10;10H\xc8" + std::string(20, '\xcd') + "\xbc" + E + "0m";
    a += E + "7;14f" + E + "33mInside" + E + "2B" + E + "3Dmoved" + E + "2;3H!";
    a += E + "20;1Hbottom" + E + "3A" + E + "5Cup" + E + "2D" + E + "1Bx";
    a += E + "1;1H" + E + "5A" + E + "9Dclamped" + E + "24;70Hline 24" + E + "0m";
    a += E + "12;1H" + E + "C" + E + "Aone" + E + "Btwo" + E + "Dthree";
    std::string d = Compare(a);
    EXPECT_TRUE(d.empty()) << d;
}

TEST_F(AgainstVterm, ClearAndRedraw) {
    std::string a = "this goes away\n" + E + "1;31mso does this" + E + "0m" + E + "2J" + E + "H";
    a += E + "3;3H" + E + "35mafter the clear" + E + "0m\n\n" + E + "10Cindented\n";
    a += E + "1;34;47m" + std::string(79, '\xb1') + E + "0m\n";
    std::string d = Compare(a);
    EXPECT_TRUE(d.empty()) << d;
}

// The demo's start screen fills lines 1-24 without a line break after the
// last, so that nothing scrolls: a terminal of 24 lines shows it whole.
TEST_F(AgainstVterm, TheDoorsStartScreen) {
    std::ifstream f(std::string(QRIX_SOURCE_DIR) + "/demo/tag.ans", std::ios::binary);
    ASSERT_TRUE(f) << "demo/tag.ans";
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 23);
    std::string d = Compare(bytes, 24);
    EXPECT_TRUE(d.empty()) << d;
}

// A background painted with erase-to-end-of-line, as most pictures do it.
TEST_F(AgainstVterm, EraseToTheEndOfTheLinePaintsTheBackground) {
    std::string a = E + "2J" + E + "H";
    for (int r = 1; r <= 6; r++)
        a += E + std::to_string(40 + r) + "m" + E + "1;3" + std::to_string(r) + "m row " +
             std::to_string(r) + E + "K" + E + "0m\r\n";
    a += "text to keep" + E + "1;5H" + E + "1K" + E + "8;40H" + E + "45m" + E + "2K" + E + "0m";
    a += E + "10;1Hafter the erases, all in place";
    std::string d = Compare(a);
    EXPECT_TRUE(d.empty()) << d;
}

TEST_F(AgainstVterm, TabMovesWithoutWriting) {
    std::string a = E + "2J" + E + "H" + E + "44m" + std::string(70, '.') + E + "0m\r\n";
    a += "\tone\ttwo\t\tfour\r\n" + E + "3;5H\tx" + E + "4;77H\ty\r\n" + E + "1;1H\t\tz";
    std::string d = Compare(a);
    EXPECT_TRUE(d.empty()) << d;
}

// An 80x25 picture's bottom bar goes on the caller's line 25; the local
// line 24 keeps its own art.
TEST_F(AgainstVterm, BottomBarOnLineTwentyFive) {
    std::string a = E + "2J" + E + "H";
    for (int r = 1; r <= 24; r++)
        a += E + std::to_string(r) + ";1H" + E + "36mart of line " + std::to_string(r);
    a += E + "25;1H" + E + "1;37;44m bottom bar, line 25 " + E + "K";
    a += E + "25;60H" + E + "0m" + E + "32mmore bar";
    a += E + "A" + E + "31m up from 25";
    a += E + "30;5H" + E + "33m beyond 25" + E + "3A" + E + "35m three up" + E + "24;70Hlast";
    std::string d = Compare(a);
    EXPECT_TRUE(d.empty()) << d;
}

// A picture taller than the screen scrolls; what is left of it differs
// between a 25-line terminal and the 24 local lines, so both are cleared.
TEST_F(AgainstVterm, APictureThatScrolledIsClearedOnBothSides) {
    std::string a = E + "1;33;44m";
    for (int r = 1; r <= 32; r++)
        a += "line " + std::to_string(r) + E + "K\r\n";
    a += E + "5;5Hend";
    std::string d = Compare(a);
    EXPECT_TRUE(d.empty()) << d;
}

// An AVATAR caller gets the start screen's ANSI codes as they are, and the
// clear after a picture that scrolled in AVATAR codes.
TEST(AgainstAvatarScreen, StartScreens) {
    std::string fits = E + "2J" + E + "H" + E + "1;33;44m head" + E + "K" + E + "0m\r\n\tA\tB\r\n";
    fits += E + "25;1H" + E + "1;37;41m bar" + E + "K" + E + "0m" + E + "24;70Hend";
    std::string tall;
    for (int r = 1; r <= 32; r++)
        tall += E + "4" + std::to_string(r % 8) + "mline\t" + std::to_string(r) + E + "K\r\n";
    for (const std::string* pic : {&fits, &tall}) {
        DoorEnv env{true, 1};
        PromptConsole con;
        con.terminal = false;
        SetConsole(&con);
        WriteFile(env.path("tag.ans"), *pic);
        Ansi(env.path("tag.ans").c_str());
        AvatarScreen a;
        a.feed(env.line.sent);
        std::string d = Differences(con.scr, a, 24);
        EXPECT_TRUE(d.empty()) << d;
        SetConsole(nullptr);
    }
}

} // namespace
