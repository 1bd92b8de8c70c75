// The header reader, against header files built record by record.
#include "radb/fdb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "door/globals.h"
#include "tests/support/records.h"

namespace {

// Gives each test its own file tree and entry table. The area number is global state, so it is
// reset on both sides of a test.
class Fdb : public ::testing::Test {
  protected:
    rec::TempDir dir;
    std::string base;
    // One slot more than the table may hold; it stays untouched unless the reader runs past its
    // limit.
    FileEntry files[MAX_FILES + 1];

    void SetUp() override {
        ResetVisit();
        base = dir.path() + "/FILES";
        rec::MakeDirs(base + "/hdr");
        // A known filler instead of zeros, so that a test can tell a field the reader set from one
        // it left alone.
        std::memset(files, 0x5A, sizeof files);
    }
    void TearDown() override { ResetVisit(); }

    void Write(int area, std::string_view bytes) {
        rec::WriteFile(base + "/hdr/fdb" + std::to_string(area) + ".hdr", bytes);
    }
    // The reader takes its area from the global Area, not from an argument, so that must be set
    // first. Returns the number of entries, or -1.
    int Read(int area) {
        Area = static_cast<int16_t>(area);
        return ReadFdb(base.c_str(), files);
    }
};

// With the default attribute 0 the record is offered and not free.
rec::HdrRec Named(std::string name, uint8_t attr = 0) {
    rec::HdrRec r;
    r.name = std::move(name);
    r.attr = attr;
    return r;
}

// A null base counts as an empty one, giving a path from the root, and a negative area number is
// written with its sign.
TEST(AreaPath, HeaderAndDescriptionsOfAnArea) {
    struct Case {
        const char* base;
        int area;
        FdbFile which;
        const char* want;
    } cases[] = {
        {"/bbs/FILES", 3, FdbFile::kHeader, "/bbs/FILES/hdr/fdb3.hdr"},
        {"/bbs/FILES", 3, FdbFile::kDescriptions, "/bbs/FILES/txt/fdb3.txt"},
        {"F", -1, FdbFile::kHeader, "F/hdr/fdb-1.hdr"},
        {nullptr, 32767, FdbFile::kDescriptions, "/txt/fdb32767.txt"},
    };
    for (const Case& c : cases) {
        char out[kAreaPathBuf];
        ASSERT_TRUE(AreaPath(out, sizeof out, c.base, c.area, c.which)) << c.want;
        EXPECT_STREQ(out, c.want);
    }
    // One byte short of the whole path and its terminator: no path.
    char shorter[sizeof "F/hdr/fdb1.hdr" - 1];
    // The path has 14 characters and needs 15 bytes with its terminator; the buffer has 14. The
    // call must fail and not hand back a shortened path, which could name another file.
    EXPECT_FALSE(AreaPath(shorter, sizeof shorter, "F", 1, FdbFile::kHeader));
}

// A missing file must differ from an empty one, which gives 0 in the next test.
TEST_F(Fdb, MissingFileIsMinusOne) {
    EXPECT_EQ(Read(5), -1);
}

TEST_F(Fdb, EmptyFileGivesNoEntries) {
    Write(5, "");
    EXPECT_EQ(Read(5), 0);
}

TEST_F(Fdb, FieldsDecodedLittleEndian) {
    rec::HdrRec r = Named("PKZ204G.EXE", 4 | 16);
    // Four different bytes, so a swapped order shows: little-endian storage is 04 03 02 01.
    r.size = 0x01020304;
    r.date = 0xA1B2C3D4;
    r.downloads = -2;
    r.descptr = 0x00012345;
    Write(5, rec::Hdr(r));
    ASSERT_EQ(Read(5), 1);
    const FileEntry& e = files[0];
    EXPECT_STREQ(e.Name, "PKZ204G.EXE");
    // Attribute 4 | 16 is 20, but Free keeps only the bit of value 4.
    EXPECT_EQ(e.Free, 4);
    EXPECT_EQ(e.Downloads, -2);
    EXPECT_EQ(e.RecNo, 0);
    EXPECT_EQ(e.Size, 0x01020304);
    // The date has its top bit set, so it is compared as unsigned; only the bit pattern matters.
    EXPECT_EQ(static_cast<uint32_t>(e.FileDate), 0xA1B2C3D4u);
    EXPECT_EQ(e.DescPtr, 0x00012345);
    EXPECT_EQ(e.Tagged, 0x5A) << "Tagged belongs to the browser";
}

// An attribute byte, whether its record is offered, and the Free value expected; free is not
// looked at when the record is hidden.
struct AttrCase {
    uint8_t attr;
    bool offered;
    uint8_t free;
};

class FdbAttr : public Fdb, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(FdbAttr, OfferedAndFree) {
    const AttrCase& c = GetParam();
    // The record under test, then a clean one that must always follow.
    Write(2, rec::HdrFile({Named("TEST.ZIP", c.attr), Named("NEXT.ZIP")}));
    int n = Read(2);
    // Two entries if the record under test is offered, else only NEXT.ZIP, which proves that
    // reading went on after the hidden one.
    ASSERT_EQ(n, c.offered ? 2 : 1) << "attribute " << int(c.attr);
    if (c.offered) {
        EXPECT_STREQ(files[0].Name, "TEST.ZIP");
        EXPECT_EQ(files[0].Free, c.free);
        EXPECT_EQ(files[1].RecNo, 1);
    } else {
        EXPECT_STREQ(files[0].Name, "NEXT.ZIP");
        EXPECT_EQ(files[0].RecNo, 1) << "skipped records still count";
    }
}

// Any of the bits 1, 2, 8 and 32 hides a record, and hiding wins over free: 4 | 32 gives no entry.
// Bits 16, 64 and 128 change nothing, so 4 | 16 | 64 | 128 is offered with Free 4.
INSTANTIATE_TEST_SUITE_P(Bits, FdbAttr,
                         ::testing::Values(AttrCase{0, true, 0}, AttrCase{1, false, 0},
                                           AttrCase{2, false, 0}, AttrCase{4, true, 4},
                                           AttrCase{8, false, 0}, AttrCase{16, true, 0},
                                           AttrCase{32, false, 0}, AttrCase{64, true, 0},
                                           AttrCase{128, true, 0}, AttrCase{255, false, 0},
                                           AttrCase{4 | 16 | 64 | 128, true, 4},
                                           AttrCase{4 | 32, false, 0}));

// RecNo is the position in the header file, not in the table: A, C and D are hidden, so B and E
// land in slots 0 and 1 with RecNo 1 and 4.
TEST_F(Fdb, RecNoCountsSkippedRecords) {
    Write(1,
          rec::HdrFile({Named("A", 1), Named("B"), Named("C", 8), Named("D", 2), Named("E", 4)}));
    ASSERT_EQ(Read(1), 2);
    EXPECT_STREQ(files[0].Name, "B");
    EXPECT_EQ(files[0].RecNo, 1);
    EXPECT_STREQ(files[1].Name, "E");
    EXPECT_EQ(files[1].RecNo, 4);
}

TEST_F(Fdb, FiveHundredAndOneOfferedGiveFiveHundred) {
    std::vector<rec::HdrRec> recs;
    // One hidden record in front shifts slots against record numbers: F0 is slot 0 but record 1,
    // and F499 is slot 499 but record 500.
    recs.push_back(Named("HIDDEN", 1));
    for (int i = 0; i < 501; i++)
        recs.push_back(Named("F" + std::to_string(i)));
    Write(3, rec::HdrFile(recs));
    ASSERT_EQ(Read(3), 500);
    EXPECT_STREQ(files[0].Name, "F0");
    EXPECT_EQ(files[0].RecNo, 1);
    EXPECT_STREQ(files[499].Name, "F499");
    EXPECT_EQ(files[499].RecNo, 500);
    EXPECT_EQ(files[500].Name[0], 0x5A) << "nothing written past the table";
}

TEST_F(Fdb, RecordCutBeforeItsAttributeEndsTheReading) {
    std::string f = rec::HdrFile({Named("ONE"), Named("TWO")});
    std::string third = rec::Hdr(Named("THREE"));
    // These 71 bytes stop short of the attribute, so nothing tells whether the record is offered,
    // and it must not be counted.
    Write(4, f + third.substr(0, 71));
    EXPECT_EQ(Read(4), 2);
}

TEST_F(Fdb, RecordCutAfterItsAttributeIsOfferedWithWhatWasRead) {
    rec::HdrRec r = Named("THREE");
    r.size = 1234;
    r.downloads = 7;
    r.descptr = 99;
    std::string third = rec::Hdr(r);
    // 100 bytes reach past the attribute, size and downloads but not to the end of the description
    // pointer, so those fields keep their values and the stored 99 is lost.
    Write(4, rec::Hdr(Named("ONE")) + third.substr(0, 100));
    ASSERT_EQ(Read(4), 2);
    const FileEntry& e = files[1];
    EXPECT_STREQ(e.Name, "THREE");
    EXPECT_EQ(e.RecNo, 1);
    EXPECT_EQ(e.Size, 1234);
    EXPECT_EQ(e.Downloads, 7);
    EXPECT_EQ(e.DescPtr, -1) << "a description pointer beyond the end: no description";
}

// The length byte, the characters stored in the name field and the name expected from the two.
struct NameCase {
    int lenbyte;
    std::string stored;
    std::string expect;
};

class FdbName : public Fdb, public ::testing::WithParamInterface<NameCase> {};

// The length byte decides, not the stored characters: 3 with ABCDEFGH.ZIP gives ABC, and 0 gives
// an empty name though text is there.
TEST_P(FdbName, NameLength) {
    rec::HdrRec r = Named(GetParam().stored);
    r.namelen = GetParam().lenbyte;
    Write(1, rec::Hdr(r));
    ASSERT_EQ(Read(1), 1);
    EXPECT_EQ(std::string(files[0].Name), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FdbName,
                         ::testing::Values(NameCase{0, "IGNORED.ZIP", ""},
                                           NameCase{12, "ABCDEFGH.ZIP", "ABCDEFGH.ZIP"},
                                           NameCase{3, "ABCDEFGH.ZIP", "ABC"},
                                           // damaged: cut to the 12 characters of the field
                                           NameCase{13, "ABCDEFGH.ZIP", "ABCDEFGH.ZIP"},
                                           NameCase{255, "ABCDEFGH.ZIP", "ABCDEFGH.ZIP"}));

// The base is asked for as files while the disk has FILES/HDR/FDB5.HDR, so directories and file
// name alike must be matched without regard to case.
TEST_F(Fdb, NamesFoundInUpperCase) {
    rec::TempDir d2;
    rec::MakeDirs(d2.path() + "/FILES/HDR");
    rec::WriteFile(d2.path() + "/FILES/HDR/FDB5.HDR", rec::Hdr(Named("UPPER.ZIP")));
    Area = 5;
    std::string b = d2.path() + "/files";
    ASSERT_EQ(ReadFdb(b.c_str(), files), 1);
    EXPECT_STREQ(files[0].Name, "UPPER.ZIP");
}

TEST_F(Fdb, RecordsAcrossManyBlocks) {
    // Offered records scattered over several read blocks and a cut last one.
    std::vector<rec::HdrRec> recs;
    for (int i = 0; i < 2000; i++)
        recs.push_back(Named("R" + std::to_string(i), i % 7 == 0 ? 0 : 1));
    std::string bytes = rec::HdrFile(recs);
    // Only the last record, 1999, loses bytes. It is hidden, as 1999 is no multiple of 7, so the
    // cut must not change the count.
    Write(6, bytes.substr(0, bytes.size() - 100));
    int n = Read(6);
    ASSERT_EQ(n, 286); // 0, 7, ..., 1995 (1995 lies inside the file)
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(files[i].RecNo, 7 * i);
        ASSERT_EQ(std::string(files[i].Name), "R" + std::to_string(7 * i));
    }
}

TEST_F(Fdb, RecordsFromIndex65535AreNotOffered) {
    // The last index a tag can name again is 65,534.
    std::string hidden = rec::Hdr(Named("H", 1));
    std::string bytes;
    bytes.reserve(65536 * rec::kHdrSize);
    // These fill indexes 0 to 65533, which puts LAST.ZIP at 65534 and BEYOND.ZIP at 65535. They
    // are hidden so that the table does not fill up first.
    for (int i = 0; i < 65534; i++)
        bytes += hidden;
    bytes += rec::Hdr(Named("LAST.ZIP"));
    bytes += rec::Hdr(Named("BEYOND.ZIP"));
    Write(7, bytes);
    ASSERT_EQ(Read(7), 1);
    EXPECT_STREQ(files[0].Name, "LAST.ZIP");
    // The cast compares the low 16 bits, in which 65534 and a signed -2 are the same.
    EXPECT_EQ(static_cast<uint16_t>(files[0].RecNo), 65534);
}

// Refusal shares the -1 of a missing file, so a caller has one failure value to check.
TEST_F(Fdb, OverlongBaseIsRefused) {
    std::string longbase(120, 'x');
    EXPECT_EQ(ReadFdb(longbase.c_str(), files), -1);
}

} // namespace
