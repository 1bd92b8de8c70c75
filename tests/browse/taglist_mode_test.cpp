// The browser in tag-list mode: removal in short and scrolled lists, the
// last tag, paging by 16, and the keys that do nothing there.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "tests/browse/browse_fixture.h"

namespace {

class Tags : public BrowseTest {
  protected:
    void MakeTags(int n) {
        for (int i = 0; i < n; i++) {
            char name[13];
            std::snprintf(name, sizeof name, "TAG%02u.ZIP", static_cast<unsigned>(i) % 100u);
            b.AddTag(name, static_cast<int16_t>(10 + i), static_cast<int16_t>(100 + i));
        }
    }
    static std::string Pad(std::string s) {
        s.resize(12, ' ');
        return s;
    }
    std::string Name(int i) {
        char name[13];
        std::snprintf(name, sizeof name, "TAG%02u.ZIP", static_cast<unsigned>(i) % 100u);
        return name;
    }
    // After key k, on the operator's screen and, the same, on the caller's:
    // the tag list window shows the tags `shown`, the bar on window row `bar`
    // (-1: no bar), and the `blank` rows after them are empty.
    void ExpectTagWindow(size_t k, const std::vector<int>& shown, int bar, int blank = 0) {
        SCOPED_TRACE("after key " + std::to_string(k));
        EXPECT_TRUE(CallerSees(k));
        const ListLayout& w = kTagListLayout;
        const Screen& s = Operator(k);
        const int n = static_cast<int>(shown.size());
        for (int r = 0; r < n; r++)
            ExpectRow(s, w.line + r, w.col, Pad(Name(shown[static_cast<size_t>(r)])),
                      r == bar ? w.barattr : w.attr);
        for (int r = n; r < n + blank; r++)
            ExpectRow(s, w.line + r, w.col, Pad(""), w.attr);
    }
    void ExpectTags(const std::vector<int>& want) {
        ASSERT_EQ(b.tags.NbTag, static_cast<int>(want.size()));
        for (int i = 0; i < static_cast<int>(want.size()); i++) {
            EXPECT_EQ(b.tags[i].Name, Name(want[i])) << i;
            EXPECT_EQ(b.tags[i].Area, 10 + want[i]) << i; // whole records move
            EXPECT_EQ(b.tags[i].RecNo, 100 + want[i]) << i;
            EXPECT_EQ(b.tagnames[i], Name(want[i])) << i;
        }
    }
};

TEST_P(Tags, SetUpDrawsTheListInTheTagColumnsPlaceOnly) {
    MakeTags(3);
    Send("Ee"); // E does nothing here
    EXPECT_EQ(b.TagList(), SelectionEnd::Done);
    ExpectTagWindow(0, {0, 1, 2}, 0);
    EXPECT_EQ(Key(1), "");
    EXPECT_EQ(Key(2), "");
    ExpectTagWindow(3, {0, 1, 2}, -1); // quit: the bar taken off
    ExpectRow(scr(), 3, 2, "TAG00.ZIP   ", 7);
    ExpectRow(scr(), 20, 32, "                ", 7);  // no status fields
    EXPECT_EQ(caller.count(fossil::kFlushOutput), 0); // no pane
    ASSERT_EQ(env.bios.calls.size(), 2u);
    EXPECT_EQ(env.bios.calls[1].a, 0x06);
}

TEST_P(Tags, RemovalInAShortListWipesTheRowThatFellEmpty) {
    MakeTags(5);
    Send("B\r");
    EXPECT_EQ(b.TagList(), SelectionEnd::Done);
    ExpectTags({0, 2, 3, 4});
    ExpectTagWindow(1, {0, 1, 2, 3, 4}, 1);
    ExpectTagWindow(2, {0, 2, 3, 4}, 1, 1);
    ExpectRow(scr(), 4, 2, "TAG02.ZIP   ", 7); // the bar, taken off on quit
    ExpectRow(scr(), 7, 2, "            ", 7);
}

TEST_P(Tags, AListElsewhereWipesItsOwnVacatedRow) {
    // The tag list in a window of its own, away from the tag column.
    constexpr ListLayout kAway{12, 40, 5, 10, 6, 23, 1};
    MakeTags(3);
    for (int i = 0; i < 3; i++)
        std::memcpy(b.tagnames[i], b.tags[i].Name, 13);
    for (int row = 3; row <= 19; row++)
        PaintBoth(row, 2, "############", 0x07);
    Send("B\r");
    EXPECT_EQ(Selection(b.tagnames, 3, kAway, b.basepath.c_str(), b.files, &b.tags),
              SelectionEnd::Done);
    ExpectTags({0, 2});
    EXPECT_TRUE(CallerSees(2));
    ExpectRow(scr(), 7, 40, "            ", 6); // the row the list vacated
    for (int row = 3; row <= 19; row++)         // the tag column's place untouched
        ExpectRow(scr(), row, 2, "############", 0x07);
}

TEST_P(Tags, RemovingTheLastOfAShortListPutsTheBarOnTheNewLast) {
    MakeTags(4);
    OperatorKeys();
    Press(kExtended | kKeyEnd);
    Press(' ');
    EXPECT_EQ(b.TagList(), SelectionEnd::Done);
    ExpectTags({0, 1, 2});
    ExpectTagWindow(1, {0, 1, 2, 3}, 3);
    ExpectTagWindow(2, {0, 1, 2}, 2, 1);
}

TEST_P(Tags, RemovalInAScrolledListKeepsTheWindowFull) {
    MakeTags(30);
    Send("O");  // End: window 13-29, bar on 29 (row 16)
    Send("A");  // bar on 28
    Send("\r"); // removes 28: window 12-28, the bar on 27 on the same row
    EXPECT_EQ(b.TagList(), SelectionEnd::Done);
    std::vector<int> want;
    for (int i = 0; i < 30; i++)
        if (i != 28) want.push_back(i);
    ExpectTags(want);
    std::vector<int> shown;
    for (int i = 12; i <= 27; i++)
        shown.push_back(i);
    shown.push_back(29);
    ExpectTagWindow(3, shown, 15);
    ExpectRow(scr(), 3, 2, "TAG12.ZIP   ", 7);
    ExpectRow(scr(), 19, 2, "TAG29.ZIP   ", 7);
}

TEST_P(Tags, RemovalInAListOneLongerThanTheWindow) {
    MakeTags(18);
    Send("O\r"); // window 1-17 scrolls back to 0-16 after removing 17
    EXPECT_EQ(b.TagList(), SelectionEnd::Done);
    std::vector<int> shown;
    for (int i = 0; i < 17; i++)
        shown.push_back(i);
    ExpectTagWindow(2, shown, 16);
}

TEST_P(Tags, RemovingTheOnlyTagReturnsZeroAndRestoresTheCursor) {
    MakeTags(1);
    Send(" ");
    Send("B"); // never read
    caller.hang_up_when_done = false;
    EXPECT_EQ(b.TagList(), SelectionEnd::Done);
    EXPECT_EQ(b.tags.NbTag, 0);
    ExpectTagWindow(1, {}, -1, 1);
    EXPECT_EQ(Reads(), 1u);
    ExpectRow(scr(), 3, 2, "            ", 7);
    ASSERT_EQ(env.bios.calls.size(), 2u);
    EXPECT_EQ(env.bios.calls[1].a, 0x06);
    EXPECT_EQ(env.bios.calls[1].b, 0x07);
}

TEST_P(Tags, APageMovesSixteenEntries) {
    MakeTags(40);
    Send("CC");
    EXPECT_EQ(b.TagList(), SelectionEnd::Done);
    std::vector<int> shown;
    for (int i = 0; i < 17; i++)
        shown.push_back(i);
    ExpectTagWindow(1, shown, 16);
    ExpectRow(scr(), 3, 2, "TAG16.ZIP   ", 7); // second page: 16-32, bar on 32
    ExpectRow(scr(), 19, 2, "TAG32.ZIP   ", 7);
}

INSTANTIATE_TEST_SUITE_P(Modes, Tags, ::testing::Values(0, 2), ModeName);

} // namespace
