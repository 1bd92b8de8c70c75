// The browser in file-list mode: window, bar, keys, paging, tagging, the
// tag column, the status fields, and what is sent to the caller.
#include <cstring>

#include <gtest/gtest.h>

#include "browse/selection.h"
#include "platform/keys.h"
#include "tests/browse/browse_fixture.h"

namespace {

using Files = BrowseTest;

TEST_P(Files, SetUpDrawsWindowBarStatusAndPaneAndHidesTheCursor) {
    b.MakeFiles(3);
    b.files[0].Free = 4;
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectRow(scr(), 3, 17, "FILE0000.ZIP", 0x03); // un-highlighted on quit
    ExpectRow(scr(), 4, 17, "FILE0001.ZIP", 0x03);
    ExpectRow(scr(), 5, 17, "FILE0002.ZIP", 0x03);
    ExpectRow(scr(), 6, 17, "            ", 0x07); // rows past the list untouched
    ExpectRow(scr(), 3, 16, " ", 0x03);
    ExpectRow(scr(), 20, 32, "1000 bytes      ", 0x0A);
    ExpectRow(scr(), 20, 66, "(Free)", 0x0A);
    ExpectRow(scr(), 21, 32, "[0000]", 0x0A);
    ASSERT_EQ(env.bios.calls.size(), 2u);
    EXPECT_EQ(env.bios.calls[0].what, "cursor");
    EXPECT_EQ(env.bios.calls[0].a, 0x14);
    EXPECT_EQ(env.bios.calls[0].b, 0x00);
    EXPECT_EQ(env.bios.calls[1].a, 0x06);
    EXPECT_EQ(env.bios.calls[1].b, 0x07);

    ExpectBrowse(0, 0, 3, 0);
    EXPECT_TRUE(CallerSees(1)); // the quit (carrier gone) took the bar off
    EXPECT_EQ(Reads(), 1u);
}

TEST_P(Files, BarMoveInsideTheWindowSendsTwoRowsStatusAndPane) {
    b.MakeFiles(5);
    Send("BA");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectBrowse(1, 0, 5, 1);
    ExpectBrowse(2, 0, 5, 0);
    // 12-cell rows in one colour each, four status texts, the pane cleared.
    EXPECT_EQ(Key(1).size(), GetParam() ? 90u : 1013u);
    EXPECT_EQ(Key(2).size(), Key(1).size());
}

TEST_P(Files, DownOnTheLastAndUpOnTheFirstSendNothing) {
    b.MakeFiles(2);
    Send("A"); // Up on the first
    Send("B"); // Down
    Send("B"); // Down on the last
    Send("2"); // keypad Down on the last
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_EQ(Key(1), "");
    ExpectBrowse(2, 0, 2, 1);
    EXPECT_EQ(Key(3), "");
    EXPECT_EQ(Key(4), "");
}

TEST_P(Files, PagesOnTheEdgesRedrawWithoutMoving) {
    b.MakeFiles(3);
    Send("D"); // PgUp on the first
    Send("O"); // End
    Send("C"); // PgDn on the last
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_EQ(Key(1), Key(0)) << "PgUp on the first entry redraws as the set-up drew";
    ExpectBrowse(1, 0, 3, 0);
    EXPECT_NE(Key(3), "") << "PgDn on the last entry redraws";
    ExpectBrowse(3, 0, 3, 2);
}

TEST_P(Files, PagingFromTheFirstRowOfAHundredFiles) {
    b.MakeFiles(100);
    Send("C");
    Send("C");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    // First page: the bar runs to the window's last row, index 17.
    ExpectBrowse(1, 0, 18, 17);
    // Second page: 17 steps on the last row, the window then shows 17-34.
    ExpectBrowse(2, 17, 18, 17);
    ExpectRow(scr(), 3, 17, "FILE0017.ZIP", 0x03);
    ExpectRow(scr(), 20, 17, "FILE0034.ZIP", 0x03);
    ExpectRow(scr(), 20, 32, "1034 bytes      ", 0x0A);
    ExpectRow(scr(), 21, 32, "[0034]", 0x0A);
}

TEST_P(Files, PageUpComesBackTheSameWay) {
    b.MakeFiles(100);
    Send("CCC"); // bar on 51, window 34-51
    Send("D");   // 17 up: bar to row 0 after 17 steps, on 34
    Send("D");   // the window scrolls back: 17-34, bar on 17
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectRow(scr(), 3, 17, "FILE0017.ZIP", 0x03);
    ExpectRow(scr(), 21, 32, "[0017]", 0x0A);
    ExpectBrowse(3, 34, 18, 17);
    ExpectBrowse(4, 34, 18, 0);
    ExpectBrowse(5, 17, 18, 0);
}

TEST_P(Files, DownPastTheWindowsLastRowScrollsByOne) {
    b.MakeFiles(20);
    Send(std::string(17, 'B'));
    Send("B");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectBrowse(17, 0, 18, 17);
    ExpectBrowse(18, 1, 18, 17);
    ExpectRow(scr(), 3, 17, "FILE0001.ZIP", 0x03);
    ExpectRow(scr(), 20, 17, "FILE0018.ZIP", 0x03);
    // Up past the first row scrolls back the same way.
}

TEST_P(Files, UpPastTheWindowsFirstRowScrollsBack) {
    b.MakeFiles(30);
    Send("O"); // End: top 12, bar on 29
    Send(std::string(17, 'A'));
    Send("A");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectBrowse(18, 12, 18, 0);
    ExpectBrowse(19, 11, 18, 0);
    ExpectRow(scr(), 3, 17, "FILE0011.ZIP", 0x03);
}

TEST_P(Files, EndAndHomeOnAShortList) {
    b.MakeFiles(5);
    PaintBoth(9, 17, "leftover....", 0x4E); // below the list
    Send("O");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectBrowse(1, 0, 5, 4);
    ExpectRow(scr(), 9, 17, "leftover....", 0x4E);
    ExpectRow(scr(), 3, 17, "FILE0000.ZIP", 0x03);
}

TEST_P(Files, EndAndHomeOnALongListWithTheOperatorsKeys) {
    b.MakeFiles(30);
    OperatorKeys();
    Press(kExtended | kKeyEnd);
    Press(kExtended | kKeyHome);
    Press(kExtended | kKeyHome); // Home again: redrawn even so
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectBrowse(1, 12, 18, 17);
    ExpectBrowse(2, 0, 18, 0);
    EXPECT_EQ(Key(2), Key(3));
    EXPECT_EQ(Key(2), Key(0));
    ExpectRow(scr(), 3, 17, "FILE0000.ZIP", 0x03);
}

TEST_P(Files, TheCallersLettersActAsTheirKeyCodes) {
    b.MakeFiles(30);
    Send("P");           // 80: Down
    Send("\x1b[B");      // cursor down
    Send("H");           // 72: Up
    Send("I");           // 73: PgUp
    Send("xZ5\x01\xE9"); // ignored
    Send("q");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectBrowse(1, 0, 18, 1);
    ExpectBrowse(2, 0, 18, 2);
    ExpectBrowse(3, 0, 18, 1);
    ExpectBrowse(4, 0, 18, 0);
    for (size_t k = 5; k <= 9; k++)
        EXPECT_EQ(Key(k), "") << k;
    EXPECT_TRUE(CallerSees(10));
    ExpectRow(scr(), 3, 17, "FILE0000.ZIP", 0x03);
    EXPECT_EQ(Reads(), 10u); // q ended it, not the hang-up
}

TEST_P(Files, TaggingMarksAppendsAndMovesOn) {
    Area = 7;
    b.WriteDesc("");
    b.MakeFiles(3);
    Send("\r");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ASSERT_EQ(b.tags.NbTag, 1);
    EXPECT_STREQ(b.tags[0].Name, "FILE0000.ZIP");
    EXPECT_EQ(b.tags[0].Area, 7);
    EXPECT_EQ(b.tags[0].RecNo, 1);
    EXPECT_EQ(b.files[0].Tagged, 1);
    ExpectRow(scr(), 3, 16, "\xFB", 0x0E);
    ExpectRow(scr(), 3, 2, "FILE0000.ZIP", 0x07);
    ExpectRow(scr(), 4, 17, "FILE0001.ZIP", 0x03);
    ExpectRow(scr(), 21, 32, "[0001]", 0x0A); // the bar moved on
    ExpectBrowse(1, 0, 3, 1);
    ExpectRow(Operator(1), 3, 2, "FILE0000.ZIP", 0x07);
}

TEST_P(Files, TaggingTheLastFileLeavesTheBarThere) {
    b.MakeFiles(2);
    Send("B ");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_EQ(b.tags.NbTag, 1);
    EXPECT_EQ(b.tags[0].RecNo, 3);
    ExpectBrowse(2, 0, 2, 1); // the mark and the tag; no Down step past the last
    ExpectRow(Operator(2), 4, 16, "\xFB", 0x0E);
    ExpectRow(Operator(2), 3, 2, "FILE0001.ZIP", 0x07);
}

TEST_P(Files, ShortNamesArePaddedInTheWindowAndTheColumn) {
    b.MakeFiles(2);
    b.SetName(0, "A.ZIP");
    b.SetName(1, "%s%d.TXT"); // a name is no format
    Send(" ");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectRow(scr(), 3, 17, "A.ZIP       ", 0x03);
    ExpectRow(scr(), 4, 17, "%s%d.TXT    ", 0x03);
    ExpectRow(scr(), 3, 2, "A.ZIP       ", 0x07);
    EXPECT_TRUE(CallerSees(0));
    ExpectRow(Operator(0), 3, 17, "A.ZIP       ", 0x1F);
    EXPECT_TRUE(CallerSees(1));
}

TEST_P(Files, UntaggingRemovesTheFirstTagOfThisAreaWithTheNameIgnoringCase) {
    Area = 7;
    b.WriteDesc("");
    b.MakeFiles(3);
    b.SetName(1, "B.ZIP");
    b.AddTag("b.zip", 3, 11);  // another area: stays
    b.AddTag("AB.ZIP", 7, 12); // merely contains the name: stays
    b.AddTag("b.Zip", 7, 13);  // the one removed
    b.AddTag("B.ZIP", 7, 14);  // a second one: stays
    Send("B\r");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_EQ(b.files[1].Tagged, 0);
    ASSERT_EQ(b.tags.NbTag, 3);
    EXPECT_STREQ(b.tags[0].Name, "b.zip");
    EXPECT_EQ(b.tags[0].RecNo, 11);
    EXPECT_STREQ(b.tags[1].Name, "AB.ZIP");
    EXPECT_STREQ(b.tags[2].Name, "B.ZIP");
    EXPECT_EQ(b.tags[2].RecNo, 14);
    EXPECT_EQ(b.tags[2].Area, 7);
    ExpectRow(scr(), 4, 16, " ", 0x0E);
    ExpectRow(scr(), 3, 2, "b.zip       ", 7);
    ExpectRow(scr(), 4, 2, "AB.ZIP      ", 7);
    ExpectRow(scr(), 5, 2, "B.ZIP       ", 7);
    ExpectRow(scr(), 6, 2, "            ", 7);
    // The last row of the column wiped, the column redrawn, the Down step.
    EXPECT_TRUE(CallerSees(1)); // four tags in the column before
    ExpectRow(Operator(1), 6, 2, "B.ZIP       ", 7);
    ExpectBrowse(2, 0, 3, 2);
    ExpectRow(Operator(2), 5, 2, "B.ZIP       ", 7);
    ExpectRow(Operator(2), 6, 2, "            ", 7);
}

TEST_P(Files, MarksAreComputedFromTheTagsOfThisAreaOnEntry) {
    Area = 2;
    b.WriteDesc("");
    b.MakeFiles(4);
    b.files[3].Tagged = 1;   // stale: cleared on entry
    b.files[400].Tagged = 1; // beyond the list: cleared too
    b.AddTag("file0001.zip", 2, 3);
    b.AddTag("FILE0002.ZIP", 5, 5); // another area: shown, never marks
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_EQ(b.files[0].Tagged, 0);
    EXPECT_EQ(b.files[1].Tagged, 1);
    EXPECT_EQ(b.files[2].Tagged, 0);
    EXPECT_EQ(b.files[3].Tagged, 0);
    EXPECT_EQ(b.files[400].Tagged, 0);
    ExpectRow(scr(), 4, 16, "\xFB", 0x0E);
    ExpectRow(scr(), 5, 16, " ", 0x03);
    ExpectRow(scr(), 3, 2, "file0001.zip", 7);
    ExpectRow(scr(), 4, 2, "FILE0002.ZIP", 7);
}

TEST_P(Files, UntaggingAFileWithoutItsTagClearsOnlyTheMark) {
    b.MakeFiles(3);
    b.SetName(0, "DUP.ZIP");
    b.SetName(1, "DUP.ZIP");
    b.AddTag("DUP.ZIP", 1, 7); // marks both
    Send("  ");                // the first untag takes the tag, the second finds none
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_EQ(b.tags.NbTag, 0);
    EXPECT_EQ(b.files[0].Tagged, 0);
    EXPECT_EQ(b.files[1].Tagged, 0);
    ExpectRow(scr(), 4, 16, " ", 0x0E);
    // Only the mark: nothing to wipe, and a tag column of no rows; the
    // first untag sent the same and one 12-cell wipe of the column's row.
    ExpectBrowse(2, 0, 3, 2);
    EXPECT_EQ(Key(2).size(), Key(1).size() - (GetParam() ? 19u : 28u)); // less the wipe
}

TEST_P(Files, TheEighteenthTagStaysOutOfTheColumnAndMovesUpLater) {
    b.MakeFiles(20);
    for (int i = 0; i < 17; i++)
        b.AddTag(b.filenames[i], 1, static_cast<int16_t>(2 * i + 1));
    PaintBoth(20, 2, "untouched!!!", 0x20); // below the tag column
    Send(std::string(17, 'B'));
    Send(" ");  // tags FILE0017: the 18th, not drawn
    Send("G "); // Home, untag FILE0000
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    ExpectBrowse(18, 1, 18, 17);
    for (int i = 0; i < 17; i++)
        ExpectRow(Operator(18), 3 + i, 2, b.filenames[i], 7);
    ASSERT_EQ(b.tags.NbTag, 17);
    EXPECT_STREQ(b.tags[16].Name, "FILE0017.ZIP");
    for (int i = 0; i < 17; i++)
        ExpectRow(scr(), 3 + i, 2, b.filenames[i + 1], 7);
    ExpectRow(scr(), 20, 2, "untouched!!!", 0x20);
    // The untag wiped no row (18 tags before it) and redrew all 17.
    EXPECT_TRUE(CallerSees(20));
    for (int i = 0; i < 17; i++)
        ExpectRow(Operator(20), 3 + i, 2, b.filenames[i + 1], 7);
    ExpectRow(Operator(20), 20, 2, "untouched!!!", 0x20);
}

TEST_P(Files, AHundredTagsRefuseTheNextUntilOneGoes) {
    b.MakeFiles(3);
    for (int i = 0; i < 99; i++)
        b.AddTag("OTHER" + std::to_string(i), 4, static_cast<int16_t>(i));
    b.AddTag("FILE0001.ZIP", 1, 3);
    Send(" ");  // refused: nothing sent, the bar stays
    Send("\r"); // refused again
    Send("B "); // untag FILE0001: 99, the bar moves on to FILE0002
    Send("AA"); // back to FILE0000
    Send(" ");  // tag it: 100, the bar moves on to FILE0001
    Send(" ");  // FILE0001 refused now
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_EQ(Key(1), "");
    EXPECT_EQ(Key(2), "");
    EXPECT_EQ(b.tags.NbTag, 100);
    EXPECT_STREQ(b.tags[99].Name, "FILE0000.ZIP");
    EXPECT_EQ(b.tags[99].Area, 1);
    EXPECT_EQ(b.tags[98].Area, 4);
    EXPECT_EQ(b.files[0].Tagged, 1);
    EXPECT_EQ(b.files[1].Tagged, 0);
    EXPECT_EQ(Key(8), "");
    ExpectRow(scr(), 4, 17, "FILE0001.ZIP", 0x03); // the quit took the bar off row 4
    EXPECT_TRUE(CallerSees(9));
}

TEST_P(Files, EWithoutTagsIsIgnoredAndWithTagsReturnsTwo) {
    b.MakeFiles(3);
    Send("Ee");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_EQ(Key(1), "");
    EXPECT_EQ(Key(2), "");
    EXPECT_EQ(Reads(), 3u);

    caller.calls.clear();
    caller.at_read.clear();
    caller.carrier = true;
    env.bios.calls.clear();
    b.AddTag("ELSEWHERE", 3, 0); // any area counts
    Send("Be");
    EXPECT_EQ(b.FileList(), SelectionEnd::EditTags);
    ExpectBrowse(1, 0, 3, 1);
    EXPECT_TRUE(CallerSees(2)); // the bar taken off
    ExpectRow(scr(), 4, 17, "FILE0001.ZIP", 0x03);
    ASSERT_EQ(env.bios.calls.size(), 1u); // left hidden
    EXPECT_EQ(env.bios.calls[0].a, 0x14);
}

TEST_P(Files, AMissingDescriptionFileEndsBrowsingAtTheFirstBar) {
    b.MakeFiles(3);
    b.basepath = env.dir + "/nowhere";
    Send("B");
    EXPECT_EQ(b.FileList(), SelectionEnd::NoDescFile);
    EXPECT_EQ(Reads(), 0u);
    ExpectBrowse(0, 0, 3, 0); // the window, the bar and the status fields
    ExpectRow(scr(), 2, 33, std::string(45, ' '), 0x07); // and no pane
    ExpectRow(scr(), 3, 17, "FILE0000.ZIP", 0x1F);       // left highlighted
    EXPECT_EQ(env.bios.calls.size(), 1u);                // and the cursor hidden
    EXPECT_EQ(caller.count(fossil::kFlushOutput), 0);
}

// The bar is made from the cells of the local screen, whoever drew them.
TEST_P(Files, TheEmptyList) {
    b.n = 0;
    PaintBoth(3, 17, "start screen", 0x47);
    Send(" \rBAOGCD");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    // The bar goes over what stands on the first row; no status fields, and
    // the pane blanked in the same colour on both screens.
    EXPECT_TRUE(CallerSees(0));
    ExpectRow(Operator(0), 3, 17, "start screen", 0x1F);
    ExpectRow(Operator(0), 20, 32, "      ", 0x07);
    const std::string bar = Key(0);
    EXPECT_EQ(Key(1), bar); // Space: a Down step shows the bar again
    EXPECT_EQ(Key(2), bar); // Enter
    EXPECT_EQ(Key(3), bar); // Down
    EXPECT_EQ(Key(4), "");  // Up
    EXPECT_EQ(Key(5), bar); // End
    EXPECT_EQ(Key(6), bar); // Home
    EXPECT_EQ(Key(7), bar); // PgDn
    EXPECT_EQ(Key(8), bar); // PgUp
    for (size_t k = 1; k <= 9; k++)
        EXPECT_TRUE(CallerSees(k)) << k;
    EXPECT_EQ(b.tags.NbTag, 0);
    ExpectRow(scr(), 3, 17, "start screen", 0x03);
    ExpectRow(scr(), 20, 32, "      ", 0x07);
}

TEST_P(Files, TheEmptyListStillAnswersE) {
    b.n = 0;
    b.AddTag("A.ZIP", 2, 0);
    Send("e");
    EXPECT_EQ(b.FileList(), SelectionEnd::EditTags);
}

TEST_P(Files, NoKeyOutsideTheTableDrawsAnything) {
    b.MakeFiles(3);
    OperatorKeys();
    for (int k : {kExtended | kKeyF1, kExtended | kKeyInsert, int{'x'}, int{'Q'}, 0xE9, 9,
                  kExtended | kKeyEsc, 0x7F})
        Press(k);
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    // Q at the operator's keyboard is kKeyPgDn: the only key drawn.
    auto per = SentPerKey(caller);
    ASSERT_EQ(per.size(), 10u);
    for (size_t k = 1; k <= 8; k++) {
        if (k != 4) {
            EXPECT_EQ(per[k], "") << k;
        }
    }
    ExpectBrowse(4, 0, 3, 2);
}

TEST_P(Files, LocalModeDrawsTheSameWithoutADriverCall) {
    PORT = -1;
    b.MakeFiles(5);
    OperatorKeys();
    Press(kExtended | kKeyDown);
    Press(' ');
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_TRUE(caller.calls.empty());
    ExpectRow(scr(), 4, 16, "\xFB", 0x0E);
    ExpectRow(scr(), 3, 2, "FILE0001.ZIP", 7);
    ExpectRow(scr(), 21, 32, "[0002]", 0x0A);
}

TEST_P(Files, TerminalBytesInNamesAreShownAsSpacesOnBothScreens) {
    b.MakeFiles(3);
    const char evil[] = "A\x1b[2J\x16\x0c\x07\x08\x09\x19Z"; // 12 bytes
    const char glyphs[] = "\x81\xDB\x01\x7F\xFE.ZIP";
    b.SetName(0, evil);
    b.SetName(1, glyphs);
    b.SetName(2, "X\rY\nZ");
    Send("\r");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    const char shown[] = "A [2J      Z";
    ExpectRow(scr(), 3, 17, shown, 0x03);
    ExpectRow(scr(), 3, 2, shown, 0x07);
    ExpectRow(scr(), 4, 17, "\x81\xDB  \xFE.ZIP  ", 0x03);
    ExpectRow(scr(), 5, 17, "X Y Z       ", 0x03);
    EXPECT_STREQ(b.tags[0].Name, evil); // stored as it came
    EXPECT_STREQ(b.filenames[0], evil);
    std::string all = caller.sent;
    EXPECT_EQ(all.find(std::string("A\x1b", 2)), std::string::npos);
    if (!GetParam()) { // in AVATAR codes these bytes are values
        EXPECT_EQ(all.find('\x0c'), std::string::npos);
        EXPECT_EQ(all.find('\x07'), std::string::npos);
        EXPECT_EQ(all.find('\x19'), std::string::npos);
        EXPECT_EQ(all.find('\x16'), std::string::npos);
    }
    // The names go out as they are shown.
    EXPECT_NE(all.find(shown), std::string::npos);
    EXPECT_NE(all.find("\x81\xDB  \xFE.ZIP"), std::string::npos);
    for (size_t k = 0; k <= 2; k++)
        EXPECT_TRUE(CallerSees(k)) << k;
}

TEST_P(Files, ANameWithTerminalBytesIsStillComparedAsStored) {
    b.MakeFiles(2);
    b.SetName(0, "A\x1b.ZIP");
    b.AddTag("a\x1b.zip", 1, 1);
    Send(" ");
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    EXPECT_EQ(b.tags.NbTag, 0); // found and untagged
    ExpectRow(scr(), 3, 2, "            ", 7);
}

INSTANTIATE_TEST_SUITE_P(Modes, Files, ::testing::Values(0, 2), ModeName);

} // namespace

namespace {

// What one action costs the caller, pinned: a bar move inside the window, a
// page (from the first row of 100 files), a tag toggle (tagging the first
// file, with its Down step) and a full redraw (Home), all with 12-character
// names and no description.
TEST_P(Files, BytesPerActionArePinned) {
    b.MakeFiles(100);
    Send("C"); // page: 17 rows re-sent in the entries' colour, then a redraw
    Send("G"); // full redraw: 18 rows with their marks, bar, status, pane
    Send("B"); // bar move: two rows, status, pane
    Send(" "); // tag toggle: mark, tag column row, and its Down step
    EXPECT_EQ(b.FileList(), SelectionEnd::Done);
    struct Costs {
        size_t page, redraw, move, toggle;
    };
    const Costs want = GetParam() ? Costs{826, 503, 90, 117} : Costs{2176, 1672, 1013, 1059};
    EXPECT_EQ(Key(1).size(), want.page);
    EXPECT_EQ(Key(2).size(), want.redraw);
    EXPECT_EQ(Key(3).size(), want.move);
    EXPECT_EQ(Key(4).size(), want.toggle);
    // The toggle is the move plus the mark and one tag column row.
    EXPECT_EQ(want.toggle - want.move, GetParam() ? 4u + 3 + 1 + 19 : 7u + 10 + 1 + 28);
}

} // namespace

namespace {

// The caller's line that removes the description file as the first key
// arrives, as if the sysop had moved the area away meanwhile.
class VanishingLine : public CallerLine {
  public:
    std::string victim;
    uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override {
        if (ah == fossil::kReceive && !victim.empty()) {
            std::remove(victim.c_str());
            victim.clear();
        }
        return CallerLine::Int14(ah, al, dx);
    }
};

TEST_P(Files, ADescriptionFileThatDisappearsEndsBrowsingAtTheNextBar) {
    VanishingLine line;
    SetFossil(&line);
    line.victim = b.basepath + "/txt/fdb1.txt";
    b.MakeFiles(3);
    line.queue("BB");
    EXPECT_EQ(b.FileList(), SelectionEnd::NoDescFile);
    ExpectRow(scr(), 4, 17, "FILE0001.ZIP", 0x1F); // the new bar, left highlighted
    ExpectRow(scr(), 21, 32, "[0001]", 0x0A);
    EXPECT_EQ(line.rx.size(), 1u); // the second key was never read
    SetFossil(&caller);
}

} // namespace
