// The main flow's browsing step: the file list, E, the tag name list
// filled, the tag list, and the file list again with its marks recomputed
// from the tags.
#include <gtest/gtest.h>

#include "tests/browse/browse_fixture.h"

namespace {

using Loop = BrowseTest;

// The local cursor shapes set, in order: each list hides it on entry
// (14h), and restores it (06h) when it ends by quit or by its last tag.
std::vector<int> Shapes(const RecordingBios& bios) {
    std::vector<int> shapes;
    for (auto& c : bios.calls)
        shapes.push_back(c.a);
    return shapes;
}

TEST_P(Loop, TagRemoveInTheTagListAndComeBack) {
    Area = 3;
    b.WriteDesc("");
    b.MakeFiles(6);
    b.AddTag("OLD.ZIP", 9, 44); // from an earlier visit, another area
    Send(" ");                  // tag FILE0000, bar to 1
    Send("B ");                 // tag FILE0002, bar to 3
    Send("E");                  // to the tag list: OLD.ZIP, FILE0000.ZIP, FILE0002.ZIP
    Send("B\r");                // remove FILE0000.ZIP
    Send("q");                  // back to the file list
    Send("B");                  // the file list starts on its first file again
    Send("q");
    EXPECT_EQ(b.Browsing(), SelectionEnd::Done);
    ASSERT_EQ(b.tags.NbTag, 2);
    EXPECT_STREQ(b.tags[0].Name, "OLD.ZIP");
    EXPECT_EQ(b.tags[0].Area, 9);
    EXPECT_STREQ(b.tags[1].Name, "FILE0002.ZIP");
    EXPECT_EQ(b.tags[1].Area, 3);
    EXPECT_EQ(b.tags[1].RecNo, 5);
    EXPECT_EQ(b.files[0].Tagged, 0); // the removal shows as a cleared mark
    EXPECT_EQ(b.files[2].Tagged, 1);
    ExpectRow(scr(), 3, 16, " ", 0x03);
    ExpectRow(scr(), 5, 16, "\xFB", 0x0E);
    ExpectRow(scr(), 3, 2, "OLD.ZIP     ", 7);
    ExpectRow(scr(), 4, 2, "FILE0002.ZIP", 7);
    ExpectRow(scr(), 4, 17, "FILE0001.ZIP", 0x03); // the last bar, taken off on quit
    ExpectRow(scr(), 21, 32, "[0001]", 0x0A);
    // The file list, the tag list, the file list again.
    EXPECT_EQ(Shapes(env.bios), (std::vector<int>{0x14, 0x14, 0x06, 0x14, 0x06}));
}

TEST_P(Loop, RemovingTheOnlyTagComesBackWithAllMarksOff) {
    b.MakeFiles(4);
    Send("BB "); // tag FILE0002
    Send("e");
    Send(" "); // remove it: the tag list ends by itself
    Send("q");
    EXPECT_EQ(b.Browsing(), SelectionEnd::Done);
    EXPECT_EQ(Shapes(env.bios), (std::vector<int>{0x14, 0x14, 0x06, 0x14, 0x06}));
    EXPECT_EQ(b.tags.NbTag, 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(b.files[i].Tagged, 0) << i;
    ExpectRow(scr(), 5, 16, " ", 0x03);
    ExpectRow(scr(), 3, 2, "            ", 7);
    ExpectRow(scr(), 20, 32, "1000 bytes      ", 0x0A); // back on the first file
}

TEST_P(Loop, AMissingDescriptionFileEndsTheLoop) {
    b.MakeFiles(2);
    b.AddTag("X.ZIP", 1, 0);
    b.basepath += "/gone";
    Send("E");
    EXPECT_EQ(b.Browsing(), SelectionEnd::NoDescFile);
    EXPECT_EQ(Shapes(env.bios), (std::vector<int>{0x14})); // the file list, once
}

INSTANTIATE_TEST_SUITE_P(Modes, Loop, ::testing::Values(0, 2), ModeName);

} // namespace
