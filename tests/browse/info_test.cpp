// The full key set's screens inside the browser: the tag list's totals
// (remote and local calls), the download estimate, V and ? ignored where
// they have nothing to show, and with the door's own keys not a byte for
// any of them.
#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "browse/help.h"
#include "browse/overlay.h"
#include "browse/tagtotals.h"
#include "comm/line_state.h"
#include "platform/keys.h"
#include "tests/browse/browse_fixture.h"
#include "tests/support/records.h"

namespace {

TEST(DownloadEstimate, TenBitsAByteAndTheProtocolsShare) {
    struct {
        int64_t bytes;
        uint32_t baud;
        int64_t seconds;
    } cases[] = {
        {0, 2400, 0},
        {1, 2400, 1},
        {2400, 2400, 11},      // 10 s on the line, 11 with 10%
        {8000, 38400, 3},      // 2.29 s, rounded up
        {1000000, 28800, 382}, // 347.2 s, 381.9 with 10%
        {100LL * 0xFFFFFFFF, 300, 15748213415},
        {5000, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadSeconds(c.bytes, c.baud), c.seconds) << c.bytes << " at " << c.baud;
}

// Every row of both lists' help fits the window whole: the keys end before
// the text column, the text before the frame's right side, and the rows
// between the frame's top and bottom.
TEST(HelpWindow, EveryRowFitsInsideTheFrame) {
    const int inner_right = kInfoPane.width - 1; // the frame's right side
    for (bool file_list : {true, false}) {
        const char* list = file_list ? "file list" : "tag list";
        const std::span<const HelpRow> rows = HelpRows(file_list);
        EXPECT_GT(rows.size(), 0u) << list;
        EXPECT_LE(rows.size(), static_cast<size_t>(kInfoPane.rows - 2)) << list;
        for (const HelpRow& r : rows) {
            EXPECT_LT(kHelpKeyCol + static_cast<int>(std::strlen(r.keys)), kHelpWhatCol)
                << list << ": \"" << r.keys << "\"";
            EXPECT_LE(kHelpWhatCol + static_cast<int>(std::strlen(r.what)), inner_right)
                << list << ": \"" << r.keys << "  " << r.what << "\" is cut at the frame";
        }
    }
}

class InfoKeysTest : public BrowseTest {
  protected:
    rec::ScopedEnv keys{"QRIX_KEYS", "full"};
    void Tags() {
        rec::MakeDirs(env.dir + "/hdr");
        rec::HdrRec a, f;
        a.size = 1500;
        f.size = 2500;
        f.attr = 4;
        rec::WriteFile(env.dir + "/hdr/fdb10.hdr", rec::HdrFile({a, f}));
        b.AddTag("A.ZIP", 10, 0);
        b.AddTag("F.ZIP", 10, 1);
        b.AddTag("GONE.ZIP", 11, 0); // no header file: counted, no size
    }
    std::string PaneRow(const Screen& s, int row) {
        return s.row_text(kDescPane.top + row).substr(kDescPane.col - 1, kDescPane.width);
    }
};

TEST_P(InfoKeysTest, TagTotalsAtTheCallersSpeed) {
    Tags();
    BAUD = 9600;
    Send(" q");
    b.TagList();
    const Screen& first = Operator(0);
    EXPECT_EQ(PaneRow(first, 0).substr(0, 12), "Tagged files");
    EXPECT_EQ(PaneRow(first, 2).substr(0, 11), "Tags      3");
    EXPECT_EQ(PaneRow(first, 3).substr(0, 21), "Size      4,000 bytes");
    EXPECT_EQ(PaneRow(first, 4).substr(0, 11), "Free      1");
    // 4000 bytes at 960 a second: 4.17 s, 4.58 s with 10%.
    EXPECT_EQ(PaneRow(first, 5).substr(0, 27), "Time      0:00:05 at 9600 b");
    EXPECT_TRUE(CallerSees(0));
    const Screen& after = Operator(1);
    EXPECT_EQ(PaneRow(after, 2).substr(0, 11), "Tags      2");
    EXPECT_EQ(PaneRow(after, 3).substr(0, 21), "Size      2,500 bytes");
    EXPECT_EQ(PaneRow(after, 5).substr(0, 17), "Time      0:00:03");
    EXPECT_TRUE(CallerSees(1));
}

TEST_P(InfoKeysTest, LocalCallShowsNoTime) {
    Tags();
    PORT = -1;
    BAUD = 9600; // a port argument missing: local, whatever the drop file says
    OperatorKeys();
    Press(' ');
    b.TagList();
    const Screen& s = scr();
    EXPECT_EQ(PaneRow(s, 2).substr(0, 11), "Tags      2");
    EXPECT_EQ(PaneRow(s, 5), std::string(45, ' '));
    EXPECT_EQ(PaneRow(s, 6), std::string(45, ' '));
}

TEST_P(InfoKeysTest, DetailsNeedAFileAndHelpNeedsNothing) {
    // An empty list: V draws nothing; ? draws and gives back.
    Send("Vv?x");
    b.FileList();
    EXPECT_EQ(Key(1), "");
    EXPECT_EQ(Key(2), "");
    EXPECT_NE(Key(3), "");
    EXPECT_FALSE(Operator(3) == Operator(2)) << "the help window shows";
    EXPECT_TRUE(Operator(4) == Operator(2)) << "the help window gave back its cells";
    EXPECT_TRUE(CallerSees(4));
}

class ClassicKeysTest : public BrowseTest {};

TEST_P(ClassicKeysTest, NotAByteForTheFullKeys) {
    b.MakeFiles(5);
    b.AddTag("FILE0001.ZIP", 1, 3);
    Send("?Vv\x1b[6~");
    b.FileList();
    EXPECT_EQ(Key(1), "") << "?";
    EXPECT_EQ(Key(2), "") << "V";
    EXPECT_EQ(Key(3), "") << "v";
    EXPECT_NE(Key(4), "") << "PgDn still pages";
}

INSTANTIATE_TEST_SUITE_P(Modes, InfoKeysTest, ::testing::Values(0, 2), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, ClassicKeysTest, ::testing::Values(0, 2), ModeName);

} // namespace
