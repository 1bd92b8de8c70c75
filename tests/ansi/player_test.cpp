// The start-screen player: bytes in, cells of the local screen and bytes to
// the caller out.
#include "ansi/player.h"

#include <gtest/gtest.h>

#include <cstring>

#include "comm/conio.h"
#include "door/globals.h"
#include "platform/keys.h"
#include "platform/stop.h"
#include "tests/ansi/play_support.h"
#include "tests/support/door_env.h"

namespace {

const char kUpper[] = "[Pause - Any Key Or (Esc) To Quit]";
const char kLower[] = "[Pause - Any key or (esc) to quit]";
// What the caller gets at the end of a picture that scrolled: both screens
// cleared the same way.
const char kClearBoth[] = "\x1b[0;37;40m\x1b[2J";

bool Blank(const Screen& s) {
    for (int y = 0; y < Screen::H; y++)
        for (int x = 0; x < Screen::W; x++)
            if (s.at(x, y) != (Cell{' ', 7})) return false;
    return true;
}

std::string WithCrLf(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool SameState(const AnsState& a, const AnsState& b) {
    return a.E == b.E && a.LIG == b.LIG && a.ROW == b.ROW && a.L == b.L && a.F == b.F &&
           a.B == b.B && a.BOLD == b.BOLD && a.BLINK == b.BLINK && a.sacol == b.sacol &&
           a.salig == b.salig && a.PAGE == b.PAGE && a.TempLen == b.TempLen &&
           a.BOTTOM == b.BOTTOM && a.sabot == b.sabot && a.SCROLLED == b.SCROLLED &&
           std::memcmp(a.SQC, b.SQC, sizeof a.SQC) == 0 &&
           std::memcmp(a.TEMP, b.TEMP, sizeof a.TEMP) == 0;
}

std::string Hex(std::string_view s) {
    std::string out;
    char b[8];
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(b, sizeof b, "<%02X>", c);
            out += b;
        }
    }
    return out;
}

class Play : public ::testing::Test {
  protected:
    DoorEnv env{true}; // first port: what goes to the caller is recorded
    PromptConsole con;

    void SetUp() override {
        SetConsole(&con);
        // A pause waits on the line and the keyboard together: each such
        // wait counts as the console's, which gives up when nobody answers.
        env.line.on_idle = [this] { con.wait_key(0); };
        ResetPlay();
        clrscr();
    }
    void TearDown() override { SetConsole(nullptr); }

    // Feeds bytes straight to the interpreter; the first nonzero answer.
    int Feed(std::string_view s) {
        for (unsigned char c : s)
            if (Ans(c)) return 1;
        return 0;
    }
    int PlayFile(std::string_view bytes) {
        WriteFile(env.path("tag.ans"), bytes);
        return Ansi(env.path("tag.ans").c_str());
    }
    std::vector<std::string> LinesOf(int from, int to, int blank_after = 0) {
        std::vector<std::string> v;
        for (int i = from; i <= to; i++)
            v.push_back("Line " + std::to_string(i));
        while (static_cast<int>(v.size()) < 25 - blank_after)
            v.push_back("");
        while (static_cast<int>(v.size()) < 25)
            v.push_back("");
        return v;
    }
    void Fill(uint8_t ch) {
        for (int y = 0; y < 25; y++)
            for (int x = 0; x < 80; x++)
                con.scr.at(x, y) = Cell{ch, 0x1E};
    }
    const std::string& sent() const { return env.line.sent; }
    // After a play of `pic`: the interpreter fed it whole and fed it in two
    // pieces cut at every byte, on two consoles, ends with the same screen
    // and the same state as the play.
    void ExpectSplitsAgree(const std::string& pic);
};

TEST_F(Play, ThirtyLinesPauseOnceThenScroll) {
    con.push('x');
    con.esc_when_empty = true; // a second pause would end the play
    EXPECT_EQ(Feed(NumberedLines(1, 30)), 0);
    ASSERT_EQ(con.prompts, std::vector<std::string>{kUpper});
    EXPECT_EQ(con.prompt_attrs, std::vector<int>{12});
    EXPECT_GE(con.presents, 1);
    EXPECT_EQ(Lines(con.scr), LinesOf(8, 30));
    // Played as the start screen: the same pause, and the picture that
    // scrolled is cleared from both screens at the end.
    con.prompts.clear();
    con.push('x');
    EXPECT_EQ(PlayFile(NumberedLines(1, 30)), 0);
    EXPECT_EQ(con.prompts, std::vector<std::string>{kUpper});
    EXPECT_EQ(sent(), WithCrLf(NumberedLines(1, 30)) + kClearBoth);
    EXPECT_TRUE(Blank(con.scr)) << "both screens cleared";
}

TEST_F(Play, ScreenAtThePauseShowsLinesOneToTwentyFour) {
    con.push(27);
    PlayFile(NumberedLines(1, 30));
    ASSERT_EQ(con.prompts.size(), 1u);
    // Esc: nothing more drawn, line 25 cleared at the end.
    EXPECT_EQ(Lines(con.scr), LinesOf(1, 24));
}

TEST_F(Play, EscAtPauseStopsSendingBeforeTheByteThatPaused) {
    con.push(27);
    EXPECT_EQ(PlayFile(NumberedLines(1, 30)), 0);
    EXPECT_EQ(sent(), WithCrLf(NumberedLines(1, 23)) + "Line 24");
}

TEST_F(Play, LineOfEightyCharactersThenLfLeavesAnEmptyLine) {
    PlayFile(std::string(80, 'X') + "\nnext\n");
    auto l = Lines(con.scr);
    EXPECT_EQ(l[0], std::string(80, 'X'));
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "next");
}

TEST_F(Play, CursorPosition) {
    struct Case {
        const char* bytes;
        int lig, row, page;
    } cases[] = {
        {"\x1b[10;10H\x1b[H", 1, 1, 0}, {"\x1b[5H", 5, 1, 0},       {"\x1b[30;100H", 24, 80, 23},
        {"\x1b[0;0H", 1, 1, 0},         {"\x1b[12;40f", 12, 40, 0}, {"\x1b[;7H", 1, 7, 0},
        {"\x1b[3;H", 3, 1, 0},          {"\x1b[-3;-9H", 1, 1, 0},   {"\x1b[ +7;  12H", 7, 12, 0},
        {"\n\n\x1b[9;2H", 9, 2, 2}, // PAGE kept
    };
    for (auto& c : cases) {
        ResetPlay();
        EXPECT_EQ(Feed(c.bytes), 0);
        AnsState s = GetAnsState();
        EXPECT_EQ(s.LIG, c.lig) << Hex(c.bytes);
        EXPECT_EQ(s.ROW, c.row) << Hex(c.bytes);
        EXPECT_EQ(s.PAGE, c.page) << Hex(c.bytes);
        EXPECT_EQ(s.E, 0) << Hex(c.bytes);
    }
    ResetPlay();
    Feed("\x1b[7;33H*");
    EXPECT_EQ(con.scr.at(32, 6), (Cell{'*', 7}));
}

TEST_F(Play, PositionBeyondTheScreenThenLfPauses) {
    con.push('x');
    Feed("\x1b[30;100H\n");
    EXPECT_EQ(con.prompts, std::vector<std::string>{kUpper});
}

TEST_F(Play, ForwardPastTheEndGoesToTheNextLine) {
    Feed("\x1b[1;75H\x1b[10C*");
    EXPECT_EQ(con.scr.at(4, 1).ch, '*');
    AnsState s = GetAnsState();
    EXPECT_EQ(s.LIG, 2);
    EXPECT_EQ(s.ROW, 6);
    EXPECT_EQ(s.PAGE, 1);
}

TEST_F(Play, DownCountsThreeDigitsAndScrollsOnceWithoutPause) {
    for (int start : {1, 10, 24}) {
        clrscr();
        ResetPlay();
        std::string seq = "T\x1b[2;1HU\x1b[" + std::to_string(start) + ";1H\x1b[1234B";
        EXPECT_EQ(Feed(seq), 0);
        AnsState s = GetAnsState();
        EXPECT_EQ(s.LIG, 24) << "from line " << start;
        EXPECT_EQ(s.PAGE, start + 123 - 1) << "from line " << start;
        EXPECT_EQ(con.scr.at(0, 0).ch, 'U') << "scrolled once, from line " << start;
    }
    EXPECT_TRUE(con.prompts.empty());
}

TEST_F(Play, MovesStayOnTheScreen) {
    struct Case {
        const char* bytes;
        int lig, row, page;
    } cases[] = {
        {"\x1b[5;5H\x1b[2A", 3, 5, 2},      {"\x1b[5;5H\x1b[A", 4, 5, 3},
        {"\x1b[5;5H\x1b[0A", 4, 5, 3},      {"\x1b[5;5H\x1b[10A", 1, 5, 0},
        {"\x1b[5;5H\x1b[-30A", 24, 5, 23},  {"\x1b[5;5H\x1b[3B", 8, 5, 7},
        {"\x1b[5;5H\x1b[-10B", 1, 5, 0},    {"\x1b[5;5H\x1b[2D", 5, 3, 0},
        {"\x1b[5;5H\x1b[D", 5, 4, 0},       {"\x1b[5;5H\x1b[10D", 5, 1, 0},
        {"\x1b[5;5H\x1b[-3D", 5, 8, 0},     {"\x1b[5;5H\x1b[-10C", 5, 1, 0},
        {"\x1b[5;5H\x1b[C", 5, 6, 0},       {"\x1b[5;78H\x1b[300C", 6, 80, 1},
        {"\x1b[5;5H\x1b[99999D", 5, 80, 0}, // low 16 bits: a negative count
        {"\x1b[25;5H\x1b[2A", 23, 5, 22},   // up from the caller's line 25
        {"\x1b[40;5H\x1b[A", 24, 5, 23},    {"\x1b[25;5H\x1b[-3B", 22, 5, 21},
    };
    for (auto& c : cases) {
        ResetPlay();
        EXPECT_EQ(Feed(c.bytes), 0);
        AnsState s = GetAnsState();
        EXPECT_EQ(s.LIG, c.lig) << Hex(c.bytes);
        EXPECT_EQ(s.ROW, c.row) << Hex(c.bytes);
        EXPECT_EQ(s.PAGE, c.page) << Hex(c.bytes);
        EXPECT_EQ(s.L, 1) << Hex(c.bytes);
    }
}

TEST_F(Play, SaveAndRestorePosition) {
    Feed("\x1b[7;9H\x1b[s\x1b[20;1HAB\x1b[u*");
    EXPECT_EQ(con.scr.at(8, 6).ch, '*');
    AnsState s = GetAnsState();
    EXPECT_EQ(s.PAGE, 6);
    EXPECT_EQ(s.ROW, 10);
}

TEST_F(Play, Colours) {
    struct Case {
        const char* bytes;
        uint8_t attr;
        int bold, blink;
    } cases[] = {
        {"", 0x07, 0, 0},
        {"\x1b[1m\x1b[32m", 0x0A, 1, 0}, // bold lasts
        {"\x1b[1mab\x1b[34m", 0x09, 1, 0},
        {"\x1b[5;44m\x1b[31m", 0x94, 0, 0}, // blink bit stays in B
        {"\x1b[5;44m\x1b[41m", 0x47, 0, 0}, // blink does not last
        {"\x1b[42m\x1b[8m", 0x22, 0, 0},
        {"\x1b[44;1;8m", 0x19, 1, 0}, // bold applied after 8
        {"\x1b[1;37;44m", 0x1F, 1, 0},
        {"\x1b[1;31m\x1b[0m", 0x07, 0, 0},
        {"\x1b[1;33;45m\x1b[m", 0x07, 0, 0}, // empty parameter is 0
        {"\x1b[1;31m\x1b[2m", 0x0C, 0, 0},   // bold off keeps the colour
        {"\x1b[1;31m\x1b[2;31m", 0x04, 0, 0},
        {"\x1b[36;1;5m", 0x8B, 1, 1},
        {"\x1b[1;32;m", 0x07, 0, 0},       // trailing empty parameter resets
        {"\x1b[7;3;9;38;99m", 0x07, 0, 0}, // others do nothing
    };
    for (auto& c : cases) {
        clrscr();
        ResetPlay();
        Feed(std::string(c.bytes) + "X");
        EXPECT_EQ(con.scr.at(GetAnsState().ROW - 2, 0).attr, c.attr) << Hex(c.bytes);
        EXPECT_EQ(GetAnsState().BOLD, c.bold) << Hex(c.bytes);
        EXPECT_EQ(GetAnsState().BLINK, c.blink) << Hex(c.bytes);
    }
}

TEST_F(Play, ClearScreen) {
    for (const char* seq : {"\x1b[J", "\x1b[2J", "\x1b[0J", "\x1b[1;2J"}) {
        ResetPlay();
        Fill('#');
        Feed("\x1b[1;31m\n\nabc");
        Feed(seq);
        for (int y = 0; y < 25; y++)
            for (int x = 0; x < 80; x++)
                ASSERT_EQ(con.scr.at(x, y), (Cell{' ', 7})) << Hex(seq) << " at " << x << "," << y;
        AnsState s = GetAnsState();
        EXPECT_EQ(s.LIG, 1);
        EXPECT_EQ(s.ROW, 1);
        EXPECT_EQ(s.PAGE, 0);
        EXPECT_EQ(s.F, 12) << "colours are kept";
    }
}

// Erasing in the line, as a caller's terminal does it: in the colour in
// force, the cursor and the line count staying, no line removed.
TEST_F(Play, EraseInTheLine) {
    struct Case {
        const char* seq;
        const char* line2; // '#' an untouched cell, '_' an erased one
    } cases[] = {
        {"\x1b[K", "two_____"},  {"\x1b[0K", "two_____"}, {"\x1b[1K", "____####"},
        {"\x1b[2K", "________"}, {"\x1b[3K", "two#####"}, // no such erase: nothing happens
    };
    for (auto& c : cases) {
        ResetPlay();
        Fill('#');
        Feed("one\ntwo\nthree\n\x1b[2;4H\x1b[1;33;44m");
        const AnsState before = GetAnsState();
        Feed(c.seq);
        AnsState s = GetAnsState();
        EXPECT_EQ(s.LIG, before.LIG) << Hex(c.seq);
        EXPECT_EQ(s.ROW, before.ROW) << Hex(c.seq);
        EXPECT_EQ(s.PAGE, before.PAGE) << Hex(c.seq);
        EXPECT_EQ(con.scr.row_text(1).substr(0, 4), "one#") << Hex(c.seq);
        EXPECT_EQ(con.scr.row_text(3).substr(0, 6), "three#") << Hex(c.seq);
        for (int x = 0; x < 80; x++) {
            const char want = x < 8 ? c.line2[x] : c.line2[7];
            const Cell cell = con.scr.at(x, 1);
            if (want == '_')
                EXPECT_EQ(cell, (Cell{' ', 0x1E})) << Hex(c.seq) << " col " << x + 1;
            else
                EXPECT_NE(cell, (Cell{' ', 0x1E})) << Hex(c.seq) << " col " << x + 1;
        }
    }
    // The next character lands where the cursor was.
    ResetPlay();
    Feed("abcdef\x1b[1;3H\x1b[K*");
    EXPECT_EQ(Lines(con.scr)[0], "ab*");
}

TEST_F(Play, TabMovesToTheNextEighthColumnWithoutWriting) {
    Fill('#');
    Feed("\x1b[1;1H\tA\x1b[2;8H\tB\x1b[3;9H\tC\x1b[4;75H\tD\x1b[5;80H\tE");
    EXPECT_EQ(con.scr.row_text(1).substr(0, 10), "########A#");
    EXPECT_EQ(con.scr.at(8, 0), (Cell{'A', 7}));
    EXPECT_EQ(con.scr.at(8, 1).ch, 'B');
    EXPECT_EQ(con.scr.at(16, 2).ch, 'C');
    EXPECT_EQ(con.scr.at(79, 3).ch, 'D'); // no stop after column 80
    EXPECT_EQ(con.scr.at(79, 4).ch, 'E');
    EXPECT_EQ(con.scr.at(0, 1).ch, '#') << "nothing written on the way";
}

TEST_F(Play, EscapeFollowedByAnotherByte) {
    PlayFile("A\x1bQB\x1b\x1b"
             "C\n");
    EXPECT_EQ(Lines(con.scr)[0], "ABC");
    EXPECT_EQ(sent(), "A\x1bQB\x1b\x1b"
                      "C\r\n");
    ResetPlay();
    Feed(std::string("\x1b\0[5HZ", 6));
    EXPECT_EQ(con.scr.at(0, 4).ch, 'Z');
}

TEST_F(Play, BellAndZeroByte) {
    Fill('.');
    Feed(std::string("A\x07"
                     "B\x1b[2HA\0B",
                     10));
    EXPECT_EQ(con.scr.row_text(1).substr(0, 4), "AB..");
    EXPECT_EQ(con.scr.row_text(2).substr(0, 4), "A.B.");
    clrscr();
    PlayFile(std::string("A\x07\0B", 4));
    EXPECT_EQ(sent(), std::string("A\x07\0B", 4));
}

TEST_F(Play, MissingFileLeavesAClearedScreen) {
    Fill('#');
    EXPECT_EQ(Ansi(env.path("nothing.ans").c_str()), 0);
    for (int y = 0; y < 25; y++)
        for (int x = 0; x < 80; x++)
            ASSERT_EQ(con.scr.at(x, y).ch, ' ') << x << "," << y;
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(con.prompts.empty());
}

TEST_F(Play, NameFoundWhateverItsCase) {
    WriteFile(env.path("TAG.ANS"), "hi");
    Ansi(env.path("tag.ans").c_str());
    EXPECT_EQ(Lines(con.scr)[0], "hi");
}

TEST_F(Play, TextModeReadDropsCrAndEndsAtCtrlZ) {
    PlayFile("a\r\nb\rc\x1a"
             "d\n");
    auto l = Lines(con.scr);
    EXPECT_EQ(l[0], "a");
    EXPECT_EQ(l[1], "bc");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(sent(), "a\r\nbc");
}

TEST_F(Play, PlayStartsFromAFreshState) {
    Feed("\x1b[1;31m\x1b[10;10H\x1b[s\x1b[5"); // a sequence left open
    PlayFile("X");
    EXPECT_EQ(con.scr.at(0, 0), (Cell{'X', 7}));
    EXPECT_EQ(GetAnsState().sacol, 1);
}

TEST_F(Play, LineTwentyFiveClearedAtTheEnd) {
    cxyfb('S', 3, 24, 0x70);
    PlayFile("abc");
    EXPECT_EQ(con.scr.at(3, 24).ch, ' ');
}

TEST_F(Play, PromptsOfEachWayToTheBottom) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* prompt;
    } cases[] = {
        {"new line", "\x1b[30H\n", kUpper},
        {"wrap", "\x1b[30H" + std::string(80, 'x'), kLower},
        {"down", "\x1b[24B", kLower},
        {"forward", "\x1b[30H\x1b[23H\n\x1b[24;75H\x1b[10C", kLower},
    };
    for (auto& c : cases) {
        con.prompts.clear();
        con.push('x');
        clrscr();
        ResetPlay();
        EXPECT_EQ(Feed(c.bytes), 0) << c.what;
        EXPECT_EQ(con.prompts, std::vector<std::string>{c.prompt}) << c.what;
        EXPECT_EQ(con.prompt_attrs.back(), 12) << c.what;
        EXPECT_EQ(Lines(con.scr)[24], "") << "prompt removed after the key: " << c.what;
        EXPECT_EQ(GetAnsState().PAGE, 0) << c.what;
    }
    // Forward at line 24 without a full page: no pause, the line not counted.
    con.prompts.clear();
    ResetPlay();
    Feed("\x1b[30;75H\x1b[10C");
    EXPECT_TRUE(con.prompts.empty());
    EXPECT_EQ(GetAnsState().PAGE, 23);
}

TEST_F(Play, EscAtAPauseInsideASequence) {
    con.push(27);
    EXPECT_EQ(Feed("\x1b[24B"), 1);
    EXPECT_EQ(GetAnsState().E, 0);
}

TEST_F(Play, ExtendedKeyAtAPauseIsTakenWhole) {
    con.push(kExtended | kKeyDown);
    Feed(NumberedLines(1, 26));
    EXPECT_EQ(con.prompts.size(), 1u);
    EXPECT_FALSE(con.kbhit()) << "the scan code was left for the next reader";
    EXPECT_EQ(Lines(con.scr)[0], "Line 4");
}

// Nobody at the operator's terminal: a key from the caller answers the
// pause, and is taken, not left for the browser.
TEST_F(Play, TheCallerAnswersThePause) {
    struct Case {
        const char* what;
        std::string keys;
    } cases[] = {
        {"Space", " "},
        {"a cursor key, taken whole", "\x1b[B"},
        {"an application-mode cursor key, taken whole", "\x1bOB"},
        {"a lone ESC waits for the key that follows", "\x1bx"},
    };
    for (auto& c : cases) {
        clrscr();
        ResetPlay();
        env.line.rx.clear();
        env.line.queue(c.keys);
        EXPECT_EQ(Feed(NumberedLines(1, 30)), 0) << c.what;
        EXPECT_FALSE(con.gave_up) << c.what;
        EXPECT_TRUE(env.line.rx.empty()) << c.what;
        EXPECT_EQ(Lines(con.scr), LinesOf(8, 30)) << c.what;
    }
    // The prompt is the operator's alone.
    env.line.queue(" ");
    PlayFile(NumberedLines(1, 30));
    EXPECT_EQ(sent(), WithCrLf(NumberedLines(1, 30)) + kClearBoth);
}

TEST_F(Play, TheCallersQEndsThePlayAtAPause) {
    for (const char* q : {"q", "Q"}) {
        env.line.sent.clear();
        env.line.queue(q);
        EXPECT_EQ(PlayFile(NumberedLines(1, 30)), 0) << q;
        EXPECT_FALSE(con.gave_up) << q;
        EXPECT_TRUE(env.line.rx.empty()) << q;
        EXPECT_EQ(Lines(con.scr), LinesOf(1, 24)) << q;
        EXPECT_EQ(sent(), WithCrLf(NumberedLines(1, 23)) + "Line 24") << q;
    }
}

TEST_F(Play, NoOperatorNoWait) {
    con.terminal = false;
    con.push('q');
    env.line.queue("q");
    EXPECT_EQ(Feed(NumberedLines(1, 30)), 0);
    EXPECT_EQ(Lines(con.scr), LinesOf(8, 30));
    EXPECT_EQ(PlayFile(NumberedLines(1, 30)), 0);
    EXPECT_EQ(con.keys.size(), 1u) << "no key taken";
    EXPECT_EQ(env.line.rx.size(), 1u) << "no caller's key taken";
    EXPECT_EQ(con.waits, 0);
    EXPECT_EQ(sent(), WithCrLf(NumberedLines(1, 30)) + kClearBoth);
}

TEST_F(Play, CarrierLostAtAPauseEndsThePlay) {
    env.line.carrier = false;
    EXPECT_EQ(PlayFile(NumberedLines(1, 30)), 0);
    EXPECT_FALSE(con.gave_up);
    EXPECT_EQ(Lines(con.scr), LinesOf(1, 24));
    EXPECT_EQ(sent(), WithCrLf(NumberedLines(1, 23)) + "Line 24");
}

TEST_F(Play, CarrierLostWhileWaitingEndsThePlay) {
    env.line.carrier_drop_after_status = 3;
    EXPECT_EQ(PlayFile(NumberedLines(1, 30)), 0);
    EXPECT_FALSE(con.gave_up);
    EXPECT_EQ(con.waits, 3);
    EXPECT_GE(con.presents, 1);
    EXPECT_EQ(sent(), WithCrLf(NumberedLines(1, 23)) + "Line 24");
}

TEST_F(Play, StopSignalAtAPauseEndsThePlay) {
    RequestStop();
    EXPECT_EQ(PlayFile(NumberedLines(1, 30)), 0);
    ClearStop();
    EXPECT_FALSE(con.gave_up);
    EXPECT_EQ(Lines(con.scr), LinesOf(1, 24));
    EXPECT_EQ(sent(), WithCrLf(NumberedLines(1, 23)) + "Line 24");
}

TEST_F(Play, LocalModeSendsNothing) {
    PORT = -1;
    PlayFile("abc\n");
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(Lines(con.scr)[0], "abc");
}

TEST_F(Play, OverlongSequencesAndParameters) {
    struct Case {
        std::string bytes;
        uint8_t attr;
    } cases[] = {
        {"\x1b[" + std::string(200, '9') + "mX", 0x07},
        {"\x1b[44m\x1b[0000001mX", 0x07},         // parameter cut to 5 characters
        {"\x1b[44m\x1b[00031mX", 0x14},           // five characters are kept
        {"\x1b[1;2;3;4;5;6;7;8;9;10;44mX", 0x87}, // bytes past the buffer dropped: 44 lost
        {"\x1b[" + std::string(100, ';') + "31mX", 0x07},
        {"\x1b[" + std::string(300, '\x1b') + "31mX", 0x07},
        {"\x1b[6nzzz\x1b[0;32mX", 0x02}, // unsupported final swallows text
    };
    for (auto& c : cases) {
        clrscr();
        ResetPlay();
        for (unsigned char b : c.bytes) {
            Ans(b);
            AnsState s = GetAnsState();
            ASSERT_LE(strnlen(s.SQC, sizeof s.SQC), sizeof s.SQC - 1) << Hex(c.bytes);
        }
        EXPECT_EQ(GetAnsState().E, 0) << Hex(c.bytes);
        EXPECT_EQ(con.scr.at(0, 0), (Cell{'X', c.attr})) << Hex(c.bytes);
        EXPECT_EQ(Lines(con.scr)[0], "X") << Hex(c.bytes);
    }
}

TEST_F(Play, LongestSequenceKeptWhole) {
    // 19 bytes: ESC, bracket, 16 parameter bytes and the final byte.
    Feed("\x1b[0;0;0;0;0;0;44;mX");
    EXPECT_EQ(con.scr.at(0, 0).attr, 0x07);
    clrscr();
    ResetPlay();
    Feed("\x1b[0;0;0;0;0;0;0;44mX");
    EXPECT_EQ(con.scr.at(0, 0).attr, 0x17);
}

// A picture of colours, moves, erasing and more than a page of lines,
// played from a file and fed to the interpreter in two pieces cut at every
// byte, on two different consoles: only the interpreter's own state carries
// the play across the cut.
TEST_F(Play, SplitAtEveryByteGivesTheSameScreen) {
    std::string pic = "\x1b[2J\x1b[1;33;44mQRIX\x1b[0m \x1b[5;41mhot\x1b[32m\x1b[s\n";
    for (int i = 1; i <= 27; i++)
        pic += "\x1b[" + std::to_string(30 + i % 8) + "m" + std::string(i * 3 % 70, '\xdb') +
               (i % 5 == 0 ? "\x1b[2A\x1b[4C\x1b[K" : "") + "\x1b[1D.\n";
    pic += "\x1b[u\x1b[3Cend\x1b[10;70H\x1b[20C!\x1b[99Bdown\x1b[7;";
    con.terminal = false;
    PlayFile(pic);
    // The picture scrolled, so the play ends by clearing both screens; the
    // picture as drawn is the interpreter's, fed the file's bytes whole.
    EXPECT_EQ(sent(), WithCrLf(pic) + kClearBoth);
    ExpectSplitsAgree(pic);
}

// The same with tabs, erasing in the line and a bottom bar on line 25,
// whose state (the caller's cursor on its line 25, saved and restored) must
// carry across the cut as well.
TEST_F(Play, SplitAtEveryByteWithTabsErasesAndLineTwentyFive) {
    std::string pic = "\x1b[2J\x1b[44mhead\x1b[K\x1b[0m\n\tA\tB\x1b[1K\n";
    pic += "\x1b[25;1H\x1b[1;37;41mbar\x1b[K\x1b[s\x1b[1;1H\x1b[u more\x1b[2A\tup\x1b[2K";
    pic += "\x1b[30;5Hbeyond\x1b[A\tx\x1b[0m\x1b[24;70Hend";
    con.terminal = false;
    PlayFile(pic);
    EXPECT_EQ(sent(), WithCrLf(pic)) << "nothing scrolled: nothing added";
    ExpectSplitsAgree(pic);
}

void Play::ExpectSplitsAgree(const std::string& pic) {
    const AnsState ref_state = GetAnsState();
    ResetPlay();
    clrscr();
    Feed(pic);
    gotoxy(1, 25);
    delline();
    const Screen ref = con.scr;
    ASSERT_TRUE(SameState(GetAnsState(), ref_state));
    for (size_t k = 0; k <= pic.size(); k++) {
        PromptConsole a, b;
        a.terminal = b.terminal = false;
        SetConsole(&a);
        ResetPlay();
        clrscr();
        Feed(std::string_view(pic).substr(0, k));
        b.scr = a.scr;
        SetConsole(&b);
        Feed(std::string_view(pic).substr(k));
        gotoxy(1, 25);
        delline();
        SetConsole(&con);
        ASSERT_TRUE(b.scr == ref) << "cut after byte " << k;
        ASSERT_TRUE(SameState(GetAnsState(), ref_state)) << "cut after byte " << k;
    }
}

TEST(Blok, WritesCellsWithoutWrapping) {
    HeadlessConsole con;
    SetConsole(&con);
    con.scr.clear();
    blok(76, 3, "abcdefg", 0x1E);
    EXPECT_EQ(con.scr.row_text(4).substr(76), "abcd");
    EXPECT_EQ(con.scr.at(76, 3), (Cell{'a', 0x1E}));
    EXPECT_EQ(con.scr.row_text(5).substr(0, 3), "   ");
    cxyfb(0, 76, 3, 0x70);
    EXPECT_EQ(con.scr.at(76, 3), (Cell{'a', 0x1E})) << "character 0 writes nothing";
    cxyfb('z', 80, 3, 7);
    cxyfb('z', -1, 3, 7);
    cxyfb('z', 0, 25, 7);
    EXPECT_EQ(con.scr.cx, 1) << "no cursor movement";
    SetConsole(nullptr);
}

} // namespace
