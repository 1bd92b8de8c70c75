// The description pane: blanking in both terminal modes, the wait for the
// driver, the line rules, the bounds of a description, and bytes of the
// file that a terminal would act on.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browse/showdesc.h"
#include "comm/output.h"
#include "platform/fossil_driver.h"
#include "tests/browse/screen_script.h"
#include "tests/support/door_env.h"

namespace {

// Checks ShowDesc from both ends: the operator's screen it paints, and the bytes it sends, which
// are replayed into a caller's screen and compared. The table cases go through Pane, which writes
// the description file, sets the entries' pointers, fills the pane with a foreign colour, calls
// ShowDesc once and splits the sent bytes at the output flush. PaneMode holds the checks that need
// a set-up of their own, such as a missing file, local mode or a bad index. The last test takes
// the byte filter alone.
struct PaneCase {
    const char* what;
    std::string file;
    std::vector<int32_t> ptrs; // DescPtr of the listed entries
    int index;
    std::vector<std::string> rows; // the pane's rows from row 2; the rest blank
    int positions;                 // cursor codes sent while writing the text
};

std::string S(const char* s, size_t n) {
    return std::string(s, n);
}
std::string Rep(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

// Numbering from 100 keeps the labels at four characters, L100 to L119 for 20 lines, so a lost or
// repeated row shows up as a wrong number.
std::vector<std::string> Lines(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; i++)
        v.push_back("L" + std::to_string(100 + i));
    return v;
}
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (auto& l : v)
        s += l + "\r\n";
    return s;
}

// 45 A's fill a row and the CR LF after them is spent with it, so NEXT stands in the second row
// with no empty one between. 720 bytes are 16 rows of 45, yet give 17 positions, because a full
// row moves the cursor on. Pointer -1 gives no position, while an empty text still gives one. In
// the NUL case the 10 bytes are nine written ones and the literal's closing NUL, so NEXT begins at
// byte 10, the second pointer.
const PaneCase kCases[] = {
    {"45 characters then CR LF fill one row",
     Rep('A', 45) + "\r\nNEXT",
     {0},
     0,
     {Rep('A', 45), "NEXT"},
     2},
    {"a longer line goes on with its 46th character",
     Rep('B', 45) + "cdefg",
     {0},
     0,
     {Rep('B', 45), "cdefg"},
     2},
    {"an empty line gives an empty row", "A\r\n\r\nB", {0}, 0, {"A", "", "B"}, 3},
    {"a lone LF swallows the byte after it", "A\nXB", {0}, 0, {"A", "B"}, 2},
    {"a lone CR swallows the byte after it", "A\rXB\r\n", {0}, 0, {"A", "B", ""}, 3},
    {"a lone LF after a full row swallows one more",
     Rep('C', 45) + "\nXYZ",
     {0},
     0,
     {Rep('C', 45), "YZ"},
     2},
    {"a NUL ends the text before the next pointer",
     S("AB\0CD\r\nEF", 10) + "NEXT",
     {0, 10},
     0,
     {"AB"},
     1},
    {"17 rows at most", Joined(Lines(20)), {0}, 0, Lines(17), 17},
    {"720 bytes at most", Rep('D', 800), {0}, 0, std::vector<std::string>(16, Rep('D', 45)), 17},
    {"DescPtr -1: blank", "TEXT", {-1}, 0, {}, 0},
    {"DescPtr 0 starts at the first byte, up to the next pointer",
     "FIRSTSECOND",
     {0, 5},
     0,
     {"FIRST"},
     1},
    {"the largest pointer runs to the end of the file", "FIRSTSECOND", {0, 5}, 1, {"SECOND"}, 1},
    {"a pointer at the end of the file: blank", "ABCDEF", {0, 6}, 1, {}, 1},
    {"a pointer beyond the end: blank", "ABCDEF", {1000, 0}, 0, {}, 1},
    {"the largest pointer there is: blank", "ABCDEF", {INT32_MAX, 0}, 0, {}, 1},
    {"equal pointers show the same text up to the next larger", "ONETWO", {0, 0, 3}, 1, {"ONE"}, 1},
    {"smaller and negative pointers do not end a description",
     "ONETWO",
     {3, -5, 0, 2},
     0,
     {"TWO"},
     1},
    {"an empty file", "", {0}, 0, {}, 1},
    {"control bytes and DEL show as spaces, glyphs as they are",
     "\x07\x08\x09\x0C\x16\x19\x1B|\x01\x81\xDB\x7F\xFF\x1A\x0B\x0E\x0F",
     {0},
     0,
     {"       | \x81\xDB \xFF    "},
     1},
};

class Pane : public ::testing::TestWithParam<std::tuple<int, int>> {
  protected:
    // Must stay ahead of env, since members are built in declaration order and env takes this
    // value.
    int avatar = std::get<0>(GetParam());
    DoorEnv env{true, avatar};
    FileEntry files[MAX_FILES] = {};

    void WriteDesc(const std::string& bytes) {
        Browse b;
        b.basepath = env.dir;
        b.WriteDesc(bytes);
    }
    std::string start_screen; // the same text on the caller's screen, as ANSI codes
    // The 47 cells from column 32 to 78 reach one past the 45 pane columns on each side, so both a
    // cell left unblanked and a write over the edge can be seen.
    void FillPane() {
        for (int row = 2; row <= 18; row++) {
            Paint(env.scr(), row, 32, Rep('X', 47), 0x4E);
            start_screen += Codes{false}.cell_row(32, row, Rep('X', 47), 0x4E);
        }
    }
};

TEST_P(Pane, Writes) {
    const PaneCase& c = kCases[std::get<1>(GetParam())];
    SCOPED_TRACE(c.what);
    WriteDesc(c.file);
    for (size_t i = 0; i < c.ptrs.size(); i++)
        files[i].DescPtr = c.ptrs[i];
    // With pointers 0 and 5, counting this entry would cut FIRST down to F.
    files[c.ptrs.size()].DescPtr = 1; // beyond the list: bounds nothing
    FillPane();
    chcoul(32, 40, 1); // as the status fields leave it
    const std::string before = env.line.sent;
    env.line.calls.clear();

    EXPECT_EQ(ShowDesc(c.index, files, static_cast<int>(c.ptrs.size()), env.dir.c_str()), 0);

    for (int r = 0; r < 17; r++) {
        std::string want = r < static_cast<int>(c.rows.size()) ? c.rows[r] : "";
        want.resize(45, ' ');
        ExpectRow(env.scr(), 2 + r, 33, want, 0x0A);
    }
    ExpectRow(env.scr(), 2, 32, "X", 0x4E); // nothing outside the pane
    ExpectRow(env.scr(), 2, 78, "X", 0x4E);

    // The blanking, the wait, then the text and nothing else.
    std::string blank, text;
    bool flushed = false;
    // The flush is the dividing mark: bytes transmitted ahead of it are the blanking, bytes after
    // it the text. A second flush fails the test.
    for (auto& call : env.line.calls) {
        if (call.ah == fossil::kFlushOutput) {
            EXPECT_FALSE(flushed);
            flushed = true;
        }
        if (call.ah == fossil::kTransmitNoWait)
            (flushed ? text : blank) += static_cast<char>(call.al);
    }
    EXPECT_TRUE(flushed);
    // The caller's screen: blank after the blanking, then what the operator's shows.
    Screen blanked = CallerScreen(avatar != 0, start_screen + before + blank);
    for (int r = 0; r < 17; r++)
        ExpectRow(blanked, 2 + r, 33, Rep(' ', 45), 0x0A);
    EXPECT_TRUE(
        SameScreens(CallerScreen(avatar != 0, start_screen + before + blank + text), env.scr()));
    // One cursor code for each row the text starts, and no other code (the
    // text's own control bytes are spaces by then).
    int codes_sent = 0;
    // AVATAR codes open with 0x16, ANSI ones with 0x1B. The coordinates in an AVATAR positioning
    // cannot be taken for 0x16, which is 22: the rows are 2 to 18 and the column is 33.
    for (size_t i = 0; i + 1 < text.size(); i++)
        if (avatar ? text[i] == 0x16 : text[i] == 0x1B) codes_sent++;
    EXPECT_EQ(codes_sent, c.positions);
    // Each row's text goes out as its bytes (PC glyphs as they are).
    for (const auto& row : c.rows)
        EXPECT_NE(text.find(row), std::string::npos) << Visible(row);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pane,
                         ::testing::Combine(::testing::Values(0, 2),
                                            ::testing::Range(0,
                                                             static_cast<int>(std::size(kCases)))),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param) ? "Avatar" : "Ansi") + "_" +
                                    std::to_string(std::get<1>(p.param));
                         });

class PaneMode : public ::testing::TestWithParam<int> {
  protected:
    DoorEnv env{true, GetParam()};
    FileEntry files[MAX_FILES] = {};
};

TEST_P(PaneMode, BlankingCostsWhatTheTerminalModeGives) {
    Browse b;
    b.basepath = env.dir;
    // The file has to exist even though no text is wanted, as ShowDesc draws nothing without it.
    // Pointer -1 then ends the output after the blanking.
    b.WriteDesc("");
    files[0].DescPtr = -1;
    chcoul(32, 40, 1); // as the status fields leave it
    const std::string colour = env.line.sent;
    env.line.sent.clear();
    ASSERT_EQ(ShowDesc(0, files, 1, env.dir.c_str()), 0);
    // ANSI: 17 positionings and 765 spaces; AVATAR: one positioning and
    // the five-byte clear-area code.
    EXPECT_EQ(env.line.sent.size(), GetParam() ? 9u : 893u);
    EXPECT_TRUE(SameScreens(CallerScreen(GetParam() != 0, colour + env.line.sent), env.scr()));
    for (int r = 0; r < 17; r++)
        ExpectRow(env.scr(), 2 + r, 33, std::string(45, ' '), 0x0A);
}

// No driver call at all means the file is opened before the blanking starts, so the old pane
// survives when it is absent.
TEST_P(PaneMode, AMissingFileDrawsNothing) {
    Paint(env.scr(), 2, 33, "keep", 0x4E);
    files[0].DescPtr = 0;
    EXPECT_EQ(ShowDesc(0, files, 1, env.dir.c_str()), 1);
    EXPECT_TRUE(env.line.calls.empty());
    ExpectRow(env.scr(), 2, 33, "keep", 0x4E);
}

TEST_P(PaneMode, APathTooLongForAnyFileSystemIsAMissingFile) {
    std::string base(5000, 'x');
    EXPECT_EQ(ShowDesc(0, files, 1, base.c_str()), 1);
}

TEST_P(PaneMode, TheFileIsFoundWhateverTheCaseOfItsName) {
    Browse b;
    b.basepath = env.dir;
    b.WriteDesc("");
    std::string up = env.dir + "/TXT";
    ASSERT_EQ(rename((env.dir + "/txt").c_str(), up.c_str()), 0);
    ASSERT_EQ(rename((up + "/fdb1.txt").c_str(), (up + "/FDB1.TXT").c_str()), 0);
    EXPECT_EQ(ShowDesc(0, files, 1, env.dir.c_str()), 0);
}

TEST_P(PaneMode, TheAreaSelectsTheFile) {
    // Set before WriteDesc, because the file written is the one of the current area. Area 13 has
    // none, so the same call returns 1.
    Area = 12;
    Browse b;
    b.basepath = env.dir;
    b.WriteDesc("AREA TWELVE");
    EXPECT_EQ(ShowDesc(0, files, 1, env.dir.c_str()), 0);
    ExpectRow(env.scr(), 2, 33, "AREA TWELVE ");
    Area = 13;
    EXPECT_EQ(ShowDesc(0, files, 1, env.dir.c_str()), 1);
}

TEST_P(PaneMode, LocalModeShowsTheSameWithoutADriverCall) {
    // Set after env has been built for a remote caller, so the driver is there to record a call if
    // one were made.
    PORT = -1;
    Browse b;
    b.basepath = env.dir;
    b.WriteDesc("LOCAL\r\nTWO");
    for (int row = 2; row <= 18; row++)
        Paint(env.scr(), row, 33, std::string(45, 'X'), 0x4E);
    chcoul(32, 40, 1);
    EXPECT_EQ(ShowDesc(0, files, 1, env.dir.c_str()), 0);
    EXPECT_TRUE(env.line.calls.empty());
    ExpectRow(env.scr(), 2, 33, "LOCAL" + std::string(40, ' '), 0x0A);
    ExpectRow(env.scr(), 3, 33, "TWO" + std::string(42, ' '), 0x0A);
    ExpectRow(env.scr(), 18, 33, std::string(45, ' '), 0x0A);
}

TEST_P(PaneMode, IndexOutsideTheListLeavesThePaneBlank) {
    Browse b;
    b.basepath = env.dir;
    b.WriteDesc("TEXT");
    EXPECT_EQ(ShowDesc(0, files, 0, env.dir.c_str()), 0); // the empty list
    // files is zeroed, so entry 5 has pointer 0 and would show TEXT if the index were not held
    // against the count of 3.
    EXPECT_EQ(ShowDesc(5, files, 3, env.dir.c_str()), 0);
    EXPECT_EQ(ShowDesc(-1, files, 3, env.dir.c_str()), 0);
    ExpectRow(env.scr(), 2, 33, "    ");
}

INSTANTIATE_TEST_SUITE_P(Modes, PaneMode, ::testing::Values(0, 2),
                         [](const auto& p) { return std::string(p.param ? "Avatar" : "Ansi"); });

TEST(SafeBytes, EveryControlByteAndDelBecomeSpacesGlyphsStay) {
    for (int b = 0; b < 256; b++) {
        bool control = b < 0x20 || b == 0x7F;
        EXPECT_EQ(SafeByte(static_cast<uint8_t>(b)), control ? ' ' : b) << b;
    }
    // Room for 12 characters and the closing NUL. The first input has 13 bytes, each control byte
    // becoming one space, so its last X is dropped.
    char out[13];
    SafeName(out, "A\rB\nC\x1b\x16.ZIPXX");
    EXPECT_STREQ(out, "A B C  .ZIPX"); // 12 characters at most
    SafeName(out, "\x01\x0b\x0e\x0f\x1a\x7f\x80\xfe\xff");
    EXPECT_STREQ(out, "      \x80\xfe\xff");
}

} // namespace
