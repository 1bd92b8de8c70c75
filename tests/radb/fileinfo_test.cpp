// files.ra look-ups, a file's whole header record, the tag list's totals and
// the DOS dates, against records built field by field.
#include "radb/fileinfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "door/globals.h"
#include "platform/settings.h"
#include "radb/filesra.h"
#include "tests/support/records.h"

namespace {

// Checks the radb readers against files and records built by the rec helpers: AreaDirectory on
// files.ra, ReadFileDetails on header files, SumTags over a tag table and FormatDosDate on packed
// dates. The look-ups are a table of DirCase rows run through FilesRa, whose one test writes the
// records plus the tail to files.ra and compares both the result and the directory string. The
// Details tests share a files base, made in SetUp, and call Area to write a header file before
// they read from it.
struct DirCase {
    const char* what;
    std::vector<std::string> records;
    std::string tail; // bytes after the records
    int area;
    AreaDirResult result;
    std::string dir; // with /MAPPED for the drive's root
};

// gtest would otherwise print the struct's raw bytes for a failing row.
void PrintTo(const DirCase& c, std::ostream* os) {
    *os << c.what;
}

class FilesRa : public ::testing::TestWithParam<DirCase> {};

TEST_P(FilesRa, FindsTheAreasRecordByNumber) {
    rec::TempDir t;
    // Must be set before the look-up: it makes D:\ONE come back as t/d/ONE.
    rec::ScopedEnv drive("QRIX_DRIVE_D", (t / "d").c_str());
    const DirCase& c = GetParam();
    std::string all;
    for (const auto& r : c.records)
        all += r;
    rec::WriteFile(t / "files.ra", all + c.tail);
    // A marker, so that a look-up without a result can be seen to leave the caller's string alone.
    std::string dir = "unchanged";
    EXPECT_EQ(AreaDirectory(t.path().c_str(), c.area, &dir), c.result) << c.what;
    std::string want = c.dir;
    // The temporary root is unknown when the table of rows is built, so it is put in here.
    // "/MAPPED" is 7 characters long: /MAPPED/FILES/TWO becomes t/d/FILES/TWO.
    if (want.rfind("/MAPPED", 0) == 0) want = t / "d" + want.substr(7);
    EXPECT_EQ(dir, c.result == AreaDirResult::Found ? want : "unchanged") << c.what;
}

// Area 2 stands behind area 7, so taking the number as an index would fail. The last row asks for
// -1, which as 16 bits is 65535. Cases are named by index because gtest names allow no spaces.
INSTANTIATE_TEST_SUITE_P(
    Records, FilesRa,
    ::testing::Values(
        DirCase{"by number, not index",
                {rec::FilesRaRec(7, "D:\\FILES\\SEVEN\\"), rec::FilesRaRec(2, "D:\\FILES\\TWO")},
                "",
                2,
                AreaDirResult::Found,
                "/MAPPED/FILES/TWO"},
        DirCase{
            "no such area", {rec::FilesRaRec(1, "D:\\ONE")}, "", 3, AreaDirResult::NoRecord, ""},
        DirCase{"record cut short is none",
                {rec::FilesRaRec(1, "D:\\ONE")},
                rec::FilesRaRec(3, "D:\\THREE").substr(0, 100),
                3,
                AreaDirResult::NoRecord,
                ""},
        DirCase{"whole records before a cut one",
                {rec::FilesRaRec(1, "D:\\ONE")},
                "xyz",
                1,
                AreaDirResult::Found,
                "/MAPPED/ONE"},
        DirCase{"length byte beyond the field",
                {rec::FilesRaRec(4, std::string(40, 'A'), "", 0, 200)},
                "",
                4,
                AreaDirResult::Found,
                std::string(40, 'A')},
        DirCase{"unmapped drive stays",
                {rec::FilesRaRec(5, "E:\\X\\")},
                "",
                5,
                AreaDirResult::Found,
                "E:/X"},
        DirCase{"area 65535 is the word's",
                {rec::FilesRaRec(65535, "D:\\MAX")},
                "",
                -1,
                AreaDirResult::Found,
                "/MAPPED/MAX"}),
    [](const auto& p) { return "case" + std::to_string(p.index); });

TEST(FilesRaFile, MissingIsNoFile) {
    rec::TempDir t;
    std::string dir;
    EXPECT_EQ(AreaDirectory(t.path().c_str(), 1, &dir), AreaDirResult::NoFile);
}

class Details : public ::testing::Test {
  protected:
    rec::TempDir t;
    std::string base;
    void SetUp() override {
        base = t / "FILES";
        rec::MakeDirs(base + "/hdr");
    }
    // A record's place in recs is the index, counted from 0, that ReadFileDetails and a tag's
    // RecNo use.
    void Area(int n, const std::vector<rec::HdrRec>& recs) {
        rec::WriteFile(base + "/hdr/fdb" + std::to_string(n) + ".hdr", rec::HdrFile(recs));
    }
};

TEST_F(Details, EveryFieldAtItsOffsetAndNoPasswordByte) {
    rec::HdrRec h;
    h.name = "GAME.ZIP";
    h.size = 123456;
    h.uploader = std::string(40, 'U'); // longer than its field
    h.upload_date = rec::DosDate(1994, 3, 12, 14, 22);
    h.date = rec::DosDate(1994, 3, 10, 9, 0);
    h.last_download = 0;
    h.downloads = 17;
    h.attr = 4;
    h.str2 = "SECRETPW";
    // The empty third keyword must keep its slot; closing the gap would move SHAREWARE to index 2.
    h.keywords = {"GAMES", "DOOM", "", "SHAREWARE", std::string(15, 'K')};
    h.v168 = 250;
    rec::HdrRec other;
    other.name = "OTHER.ZIP";
    // The wanted record comes second, so a read that ignored the index would return OTHER.ZIP.
    Area(3, {other, h});
    FileDetails d;
    ASSERT_TRUE(ReadFileDetails(base.c_str(), 3, 1, &d));
    EXPECT_STREQ(d.Name, "GAME.ZIP");
    EXPECT_EQ(d.Size, 123456);
    EXPECT_EQ(std::string(d.Uploader), std::string(35, 'U'));
    EXPECT_EQ(d.UploadDate, h.upload_date);
    EXPECT_EQ(d.FileDate, h.date);
    EXPECT_EQ(d.LastDownload, 0u);
    EXPECT_EQ(d.Downloads, 17);
    EXPECT_EQ(d.Attr, 4);
    EXPECT_TRUE(d.HasPassword);
    EXPECT_STREQ(d.Keywords[0], "GAMES");
    EXPECT_STREQ(d.Keywords[1], "DOOM");
    EXPECT_STREQ(d.Keywords[2], "");
    EXPECT_STREQ(d.Keywords[3], "SHAREWARE");
    EXPECT_EQ(std::string(d.Keywords[4]), std::string(15, 'K'));
    EXPECT_EQ(d.Cost, 250);
    // The password never reaches the details, not even in their padding.
    const std::string mem(reinterpret_cast<const char*>(&d), sizeof d);
    EXPECT_EQ(mem.find("SECRET"), std::string::npos);

    // Reuses d, whose HasPassword is still true, so the read has to clear it.
    ASSERT_TRUE(ReadFileDetails(base.c_str(), 3, 0, &d));
    EXPECT_FALSE(d.HasPassword);
    EXPECT_FALSE(ReadFileDetails(base.c_str(), 3, 2, &d)); // past the end
    EXPECT_FALSE(ReadFileDetails(base.c_str(), 4, 0, &d)); // no such area
}

TEST_F(Details, TotalsFromEachTagsRecordInAnyArea) {
    rec::HdrRec a, b, c;
    a.size = 1000;
    b.size = 2500;
    b.attr = 4;
    c.size = -1; // carried as the unsigned 32 bits a tag record holds
    Area(1, {a, b});
    Area(2, {c});
    TagTable tags{};
    auto add = [&](int16_t area, int16_t recno) {
        TagEntry& e = tags.entry[tags.NbTag++];
        std::strcpy(e.Name, "X");
        e.Area = area;
        e.RecNo = recno;
    };
    add(1, 0);
    // Stands between two tags of area 1, so the look-up must change header files and come back.
    add(2, 0);
    add(1, 1);
    add(9, 0); // an area without a header file counts, with no size
    add(1, 5); // a record beyond the file, likewise
    TagTotals s = SumTags(base.c_str(), tags);
    EXPECT_EQ(s.count, 5);
    // The sum is 4294970795, more than 32 bits can hold.
    EXPECT_EQ(s.bytes, 1000 + 2500 + 4294967295LL);
    EXPECT_EQ(s.free, 1);
    // The five entries stay in the table; the count alone must end the sum.
    tags.NbTag = 0;
    s = SumTags(base.c_str(), tags);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.bytes, 0);
}

// The year is seven bits counted from 1980, so 2107 is the last. Zero has month 0 and day 0, both
// shown as question marks. All ones gives month 15, day 31, hour 31 and minute 63, of which the
// day alone is valid.
TEST(DosDates, Formatted) {
    struct {
        uint32_t packed;
        bool time;
        // The escapes in these texts keep two question marks and a dash from being read as a
        // trigraph.
        const char* text;
    } cases[] = {
        {rec::DosDate(1994, 3, 12, 14, 22), true, "1994-03-12 14:22"},
        {rec::DosDate(2107, 12, 31, 23, 59), true, "2107-12-31 23:59"},
        {rec::DosDate(1980, 1, 1), false, "1980-01-01"},
        {0, false, "1980-?\?-?\?"},
        {0xFFFFFFFFu, true, "2107-?\?-31 ?\?:?\?"},
    };
    for (const auto& c : cases) {
        // Sixteen characters of date and time plus the closing zero.
        char out[17];
        FormatDosDate(c.packed, out, c.time);
        EXPECT_STREQ(out, c.text);
    }
}

} // namespace
