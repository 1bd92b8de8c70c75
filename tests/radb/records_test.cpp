// The test builders themselves: fields at their offsets, and a whole small
// BBS that the door's readers find.
#include "tests/support/records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "door/bbsfiles.h"
#include "door/globals.h"
#include "radb/fdb.h"
#include "radb/taglist.h"

namespace {

// Holds the record builders to fixed byte offsets, then lets the door's own readers load a small
// BBS made with them. The offset tests build a record and look at its bytes through At, which
// throws beyond the end and returns unsigned values, so 0xFD does not turn negative. The last test
// writes everything through BbsFixture first, then enters its node directory, sets RA and runs
// ExitInfo, ReadConfig, ReadFdb and ReadTagList.
uint8_t At(const std::string& b, size_t off) {
    return static_cast<uint8_t>(b.at(off));
}

TEST(Records, ExitInfoOffsets) {
    // Numbers are stored low byte first: 0x1234 gives 34 12, and -3, which is 0xFFFD, gives FD FF
    // at 1196. Strings have their length in the byte before the text.
    std::string b = rec::ExitInfo(0x1234, "Ann", "Rome", 0x02, -3);
    ASSERT_EQ(b.size(), 1198u);
    EXPECT_EQ(At(b, 0), 0x34);
    EXPECT_EQ(At(b, 1), 0x12);
    EXPECT_EQ(At(b, 241), 3);
    EXPECT_EQ(b.substr(242, 3), "Ann");
    EXPECT_EQ(At(b, 277), 4);
    EXPECT_EQ(b.substr(278, 4), "Rome");
    EXPECT_EQ(At(b, 676), 2);
    EXPECT_EQ(At(b, 1196), 0xFD);
    EXPECT_EQ(At(b, 1197), 0xFF);
}

TEST(Records, ConfigOffsets) {
    std::string b = rec::ConfigRa("C:\\RA\\FILES\\");
    EXPECT_EQ(At(b, 3089), 12);
    EXPECT_EQ(b.substr(3090, 12), "C:\\RA\\FILES\\");
    // The second argument replaces the true length 3, which lets a test build a damaged record.
    EXPECT_EQ(At(rec::ConfigRa("abc", 99), 3089), 99);
}

TEST(Records, HdrOffsets) {
    rec::HdrRec r;
    r.name = "A.ZIP";
    // No byte value repeats among the numeric fields, so a swapped byte order or a misplaced field
    // shows up.
    r.size = 0x01020304;
    r.date = 0x05060708;
    r.downloads = 0x090A;
    r.attr = 0x0B;
    r.str2 = "up";
    r.v168 = 0x0C0D;
    r.descptr = 0x0E0F1011;
    std::string b = rec::Hdr(r);
    ASSERT_EQ(b.size(), 194u);
    EXPECT_EQ(At(b, 0), 5);
    EXPECT_EQ(b.substr(1, 5), "A.ZIP");
    EXPECT_EQ(rec::GetU32(b, 13), 0x01020304u);
    EXPECT_EQ(rec::GetU32(b, 61), 0x05060708u);
    EXPECT_EQ(rec::GetU16(b, 69), 0x090Au);
    EXPECT_EQ(At(b, 71), 0x0B);
    EXPECT_EQ(At(b, 72), 2);
    EXPECT_EQ(b.substr(73, 2), "up");
    EXPECT_EQ(rec::GetU16(b, 168), 0x0C0Du);
    EXPECT_EQ(rec::GetU32(b, 170), 0x0E0F1011u);
    EXPECT_EQ(rec::GetU32(rec::Hdr(rec::HdrRec{}), 170), 0xFFFFFFFFu)
        << "no description by default";
}

TEST(Records, TagOffsets) {
    std::string b = rec::TagRec("B.ZIP", 7, 400, "str", 0x84, 1000, 0xAABBCCDD, 0x1122);
    ASSERT_EQ(b.size(), 50u);
    EXPECT_EQ(At(b, 0), 5);
    // The explicit size 6 keeps the zero after the name in the comparison.
    EXPECT_EQ(b.substr(1, 6), std::string("B.ZIP\0", 6));
    EXPECT_EQ(At(b, 13), 3);
    EXPECT_EQ(b.substr(14, 15), std::string("str") + std::string(12, '\0'));
    EXPECT_EQ(At(b, 29), 0x84);
    EXPECT_EQ(rec::GetU16(b, 30), 7u);
    EXPECT_EQ(rec::GetU16(b, 32), 400u);
    EXPECT_EQ(rec::GetU32(b, 34), 1000u);
    EXPECT_EQ(rec::GetU32(b, 38), 0xAABBCCDDu);
    EXPECT_EQ(rec::GetU32(b, 42), 0x1122u);
    EXPECT_EQ(b.substr(46), std::string(4, '\0'));
    rec::TagFields f = rec::ParseTagRec(b);
    EXPECT_EQ(f.name, "B.ZIP");
    EXPECT_EQ(f.str2, "str");
    EXPECT_EQ(f.area, 7);
    EXPECT_EQ(f.recno, 400);
}

TEST(Records, FixtureIsWhatTheDoorReads) {
    rec::BbsFixture bbs;
    rec::BbsFile a{rec::HdrRec{}, "First line\r\nSecond\r\n"};
    a.hdr.name = "ONE.ZIP";
    rec::BbsFile b{rec::HdrRec{}, ""};
    b.hdr.name = "TWO.ZIP";
    rec::BbsFile c{rec::HdrRec{}, "Third\r\n"};
    c.hdr.name = "THREE.ZIP";
    bbs.AddArea(2, {a, b, c});
    bbs.WriteExitInfo(2400, "Caller", "Town", 0, 2);
    bbs.WriteTagList({rec::TagRec("TWO.ZIP", 2, 1)});
    // The first description takes 10 + 2 + 6 + 2 = 20 bytes and the empty one none, so the third
    // starts at 20.
    EXPECT_EQ(bbs.area(2)[2].descptr, 20);

    rec::ScopedCwd cwd(bbs.nodedir);
    rec::ScopedEnv ra("RA", bbs.bbsdir.c_str());
    ResetVisit();
    char name[kNameBuf] = {}, loc[kLocationBuf] = {};
    uint16_t baud = 0;
    ASSERT_EQ(ExitInfo(name, loc, &baud), 0);
    // ExitInfo hands the area back through this global, not through an argument.
    EXPECT_EQ(Area, 2);
    char bbsdir[kBbsDirBuf], cfg[kCfgPathBuf], base[kBasePathBuf];
    ASSERT_EQ(ReadConfig(bbsdir, cfg, base), 0);
    EXPECT_EQ(std::string(base), bbs.filesdir);
    FileEntry files[MAX_FILES];
    ASSERT_EQ(ReadFdb(base, files), 3);
    EXPECT_EQ(files[0].DescPtr, 0);
    EXPECT_EQ(files[1].DescPtr, -1);
    EXPECT_EQ(files[2].DescPtr, 20);
    EXPECT_EQ(rec::ReadFile(bbs.TxtPath(2)).substr(20), "Third\r\n");
    TagTable tags = {};
    ASSERT_EQ(ReadTagList(&tags), 0);
    EXPECT_EQ(tags.NbTag, 1);
    EXPECT_STREQ(tags[0].Name, "TWO.ZIP");
    ResetVisit();
}

} // namespace
