// taglist.ra read and written, against header files and tag records built
// field by field.
#include "radb/taglist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "door/globals.h"
#include "radb/fdb.h"
#include "tests/support/records.h"

namespace {

// Runs ReadTagList and CompileTagList on taglist.ra in a scratch node directory and compares the
// file with records built byte by byte. A tag in memory holds a name, an area and a record index;
// writing completes it to 50 bytes from that area's header file, so tests of those fields write
// the headers first. Compile fills the table and writes it, and List returns the file's bytes. The
// functions get no path to the list, so the fixture enters the node directory first. The later
// classes vary the environment variable that says whether indexes on disk count from 0 or 1.
TagEntry Tag(const char* name, int16_t area, int16_t recno) {
    TagEntry t;
    // The name's closing zero comes from here, as the copy takes at most 12 characters and adds
    // none.
    std::memset(&t, 0, sizeof t);
    std::memcpy(t.Name, name, strnlen(name, 12));
    t.Area = area;
    t.RecNo = recno;
    return t;
}

// Sets the header fields that a tag record repeats; the rest keep HdrRec's defaults.
rec::HdrRec Hdr(std::string name, int32_t size, uint32_t date, uint8_t attr, std::string str2,
                uint16_t v168) {
    rec::HdrRec r;
    r.name = std::move(name);
    r.size = size;
    r.date = date;
    r.attr = attr;
    r.str2 = std::move(str2);
    r.v168 = v168;
    return r;
}

// The member order matters: bbs has to exist before cwd enters its node directory, and destruction
// in reverse order leaves that directory before bbs goes.
class TagList : public ::testing::Test {
  protected:
    rec::BbsFixture bbs;
    rec::ScopedCwd cwd{bbs.nodedir};
    // nullptr unsets the variable, so a value in the tester's own environment cannot shift the
    // indexes.
    rec::ScopedEnv base{"QRIX_TAGLIST_RECNO_BASE", nullptr};
    // An entry written past the end of the table lands in past, where a test can see it.
    struct {
        TagTable table;
        TagEntry past; // must stay as it was
    } guarded;
    TagTable& tags = guarded.table;

    void SetUp() override {
        ASSERT_TRUE(cwd.ok());
        ResetVisit();
        // A fill other than zero exposes fields a reader forgets to set: a cut-off area must come
        // out as 0, not as 0x5A5A.
        std::memset(&guarded, 0x5A, sizeof guarded);
        tags.NbTag = 0;
    }
    void TearDown() override { ResetVisit(); }

    std::string List() const { return rec::ReadFile(bbs.TagListPath()); }
    // Takes at most MAX_TAGS entries, as nothing here checks the size. Entries behind the new
    // count keep their old contents.
    int Compile(std::vector<TagEntry> t) {
        for (int i = 0; i < static_cast<int>(t.size()); i++)
            tags[i] = t[static_cast<size_t>(i)];
        tags.NbTag = static_cast<int16_t>(t.size());
        return CompileTagList(bbs.filesdir.c_str(), &tags);
    }
    void WriteHdrRecords(int area, const std::vector<rec::HdrRec>& recs) {
        rec::WriteFile(bbs.HdrPath(area), rec::HdrFile(recs));
    }
};

TEST_F(TagList, MissingListLoadsNothing) {
    // Starting from 3 tells a count left alone, as here, from one set to 0, as for the empty list
    // below.
    tags.NbTag = 3;
    EXPECT_EQ(ReadTagList(&tags), 1);
    EXPECT_EQ(tags.NbTag, 3);
}

TEST_F(TagList, EmptyListLoadsNoTag) {
    rec::WriteFile(bbs.TagListPath(), "");
    tags.NbTag = 3;
    EXPECT_EQ(ReadTagList(&tags), 0);
    EXPECT_EQ(tags.NbTag, 0);
}

TEST_F(TagList, ReadsNameAreaAndRecNo) {
    // The values after the index in the first record belong to fields a tag does not keep, so
    // reading must skip them. The area is signed: -2 is stored as 0xFFFE.
    bbs.WriteTagList(
        {rec::TagRec("ONE.ZIP", 3, 17, "junk", 9, 1, 2, 3), rec::TagRec("ABCDEFGH.ZIP", -2, 400)});
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(tags.NbTag, 2);
    EXPECT_STREQ(tags[0].Name, "ONE.ZIP");
    EXPECT_EQ(tags[0].Area, 3);
    EXPECT_EQ(tags[0].RecNo, 17);
    EXPECT_STREQ(tags[1].Name, "ABCDEFGH.ZIP");
    EXPECT_EQ(tags[1].Area, -2);
    EXPECT_EQ(tags[1].RecNo, 400);
}

TEST_F(TagList, HundredAndTwentyRecordsLoadHundred) {
    std::vector<std::string> recs;
    for (int i = 0; i < 120; i++)
        recs.push_back(rec::TagRec("T" + std::to_string(i), 1, int16_t(i)));
    bbs.WriteTagList(recs);
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(tags.NbTag, 100);
    EXPECT_STREQ(tags[99].Name, "T99");
    EXPECT_EQ(guarded.past.Name[0], 0x5A) << "nothing written past the table";
    // Written back, only the hundred in the table remain.
    ASSERT_EQ(CompileTagList(bbs.filesdir.c_str(), &tags), 0);
    std::string out = List();
    ASSERT_EQ(out.size(), 100 * rec::kTagSize);
    EXPECT_EQ(rec::ParseTagRec(out.substr(99 * rec::kTagSize)).name, "T99");
}

TEST_F(TagList, LastRecordCutShortStillGivesATag) {
    // 31 bytes end after offset 30, the low byte of the area. Half a field does not count, so the
    // area is 0 and not 2.
    std::string all = rec::TagRec("A.ZIP", 1, 1) + rec::TagRec("B.ZIP", 2, 5).substr(0, 31);
    rec::WriteFile(bbs.TagListPath(), all);
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(tags.NbTag, 2);
    EXPECT_STREQ(tags[1].Name, "B.ZIP");
    EXPECT_EQ(tags[1].Area, 0) << "area cut off: 0";
    EXPECT_EQ(tags[1].RecNo, 0) << "index cut off: 0";
    // Only a length byte left: one more tag with what could be read.
    rec::WriteFile(bbs.TagListPath(), rec::TagRec("A.ZIP", 1, 1) + std::string(1, '\x05') + "XY");
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(tags.NbTag, 2);
    // The length byte promises five characters but two are left; the name must end there and not
    // run on into old bytes.
    EXPECT_STREQ(tags[1].Name, "XY");
}

TEST_F(TagList, DamagedNameLengthClampedToTwelve) {
    std::string r = rec::TagRec("ABCDEFGHIJKL", 1, 1);
    // The area must still be read from its own offset, so a false length may not move the fields
    // behind the name.
    r[0] = static_cast<char>(200);
    rec::WriteFile(bbs.TagListPath(), r);
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(tags.NbTag, 1);
    EXPECT_STREQ(tags[0].Name, "ABCDEFGHIJKL");
    EXPECT_EQ(tags[0].Area, 1);
}

TEST_F(TagList, WrittenRecordIsCompletedFromTheHeader) {
    // The values have their high bits set to show sign extension: 0xBEEF must widen to 0x0000BEEF,
    // not 0xFFFFBEEF.
    rec::HdrRec h = Hdr("FILE.ZIP", 0x11223344, 0xCAFEBABE, 0xF4, "Uploader", 0xBEEF);
    WriteHdrRecords(3, {rec::HdrRec{}, h});
    ASSERT_EQ(Compile({Tag("FILE.ZIP", 3, 1)}), 0);
    std::string out = List();
    ASSERT_EQ(out.size(), rec::kTagSize);
    EXPECT_EQ(out, rec::TagRecFrom("FILE.ZIP", h, 3, 1));
    rec::TagFields f = rec::ParseTagRec(out);
    EXPECT_EQ(f.attr, 0xF4) << "all eight attribute bits";
    EXPECT_EQ(f.v168, 0xBEEFu) << "widened to 32 bits";
    EXPECT_EQ(out.substr(46), std::string(4, '\0'));
}

TEST_F(TagList, TwelveCharacterNameAndFifteenCharacterString) {
    rec::HdrRec h = Hdr("ABCDEFGH.ZIP", 1, 2, 0, "123456789012345", 3);
    WriteHdrRecords(1, {h});
    ASSERT_EQ(Compile({Tag("ABCDEFGH.ZIP", 1, 0)}), 0);
    std::string out = List();
    // The literal is split because a hex escape takes in every hex digit that follows, and A to F
    // are such digits.
    EXPECT_EQ(out.substr(0, 13), "\x0c"
                                 "ABCDEFGH.ZIP");
    EXPECT_EQ(out.substr(13, 16), "\x0f"
                                  "123456789012345");
    // A shorter name is followed by a zero byte.
    ASSERT_EQ(Compile({Tag("A.ZIP", 1, 0)}), 0);
    out = List();
    EXPECT_EQ(out.substr(0, 7), std::string("\x05"
                                            "A.ZIP\0",
                                            7));
}

TEST_F(TagList, DamagedStringLengthClampedToFifteen) {
    rec::HdrRec h = Hdr("F.ZIP", 1, 2, 0, "123456789012345", 3);
    // Overrides the length byte the builder would store. The written record must hold 15 as its
    // length, not just 15 characters.
    h.str2len = 200;
    WriteHdrRecords(1, {h});
    ASSERT_EQ(Compile({Tag("F.ZIP", 1, 0)}), 0);
    rec::TagFields f = rec::ParseTagRec(List());
    EXPECT_EQ(static_cast<uint8_t>(List()[13]), 15);
    EXPECT_EQ(f.str2, "123456789012345");
}

// 400 records of 194 bytes put this one at 77600, beyond 65535, so the offset does not fit in 16
// bits.
TEST_F(TagList, RecNo400ReachesByte77600) {
    std::vector<rec::HdrRec> recs(401, Hdr("OTHER", 9, 9, 9, "other", 9));
    recs[400] = Hdr("FAR.ZIP", 400400, 0x00400400, 4, "far", 400);
    WriteHdrRecords(2, recs);
    // Makes sure the builder put the record there before the result is judged by it.
    ASSERT_EQ(rec::Hdr(recs[400]), rec::ReadFile(bbs.HdrPath(2)).substr(77600, 194));
    ASSERT_EQ(Compile({Tag("FAR.ZIP", 2, 400)}), 0);
    EXPECT_EQ(List(), rec::TagRecFrom("FAR.ZIP", recs[400], 2, 400));
}

TEST_F(TagList, TagOfAnotherAreaUsesThatAreasHeader) {
    rec::HdrRec h3 = Hdr("SAME.ZIP", 33, 33, 0, "three", 33);
    rec::HdrRec h7 = Hdr("SAME.ZIP", 77, 77, 4, "seven", 77);
    WriteHdrRecords(3, {h3});
    WriteHdrRecords(7, {h7});
    bbs.WriteTagList({rec::TagRec("SAME.ZIP", 7, 0)});
    // The caller's current area is 3 while the loaded tag belongs to area 7. The tag's own area
    // must choose the header file, and as both files hold the same name, the other fields show
    // which was read.
    Area = 3;
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(tags.NbTag, 1);
    tags[1] = Tag("SAME.ZIP", 3, 0); // tagged during the run
    tags.NbTag = 2;
    ASSERT_EQ(CompileTagList(bbs.filesdir.c_str(), &tags), 0);
    EXPECT_EQ(List(),
              rec::TagRecFrom("SAME.ZIP", h7, 7, 0) + rec::TagRecFrom("SAME.ZIP", h3, 3, 0));
}

TEST_F(TagList, HeaderFieldsZeroWhenTheyCannotBeRead) {
    rec::HdrRec h = Hdr("CUT.ZIP", 5, 6, 4, "cut", 7);
    // 70 bytes reach offset 69: the size at 13 and the date at 61 are whole, the attribute at 71
    // is gone.
    std::string hdr = rec::Hdr(rec::HdrRec{}) + rec::Hdr(h).substr(0, 70);
    rec::WriteFile(bbs.HdrPath(4), hdr);
    ASSERT_EQ(Compile({Tag("NOAREA.ZIP", 99, 0), Tag("BEYOND.ZIP", 4, 5), Tag("CUT.ZIP", 4, 1)}),
              0);
    std::string out = List();
    ASSERT_EQ(out.size(), 3 * rec::kTagSize);
    EXPECT_EQ(out.substr(0, 50), rec::TagRec("NOAREA.ZIP", 99, 0));
    EXPECT_EQ(out.substr(50, 50), rec::TagRec("BEYOND.ZIP", 4, 5));
    // Cut after the size and the date but before the attribute: those two are taken.
    EXPECT_EQ(out.substr(100, 50), rec::TagRec("CUT.ZIP", 4, 1, "", 0, 5, 6, 0));
}

// Indexes run up to 693 but area 1 alone has a header file, of 30 records, so many tags are
// written with zero fields. The second write must look up the same headers and give the same
// bytes.
TEST_F(TagList, RoundTrip) {
    std::vector<rec::HdrRec> recs;
    for (int i = 0; i < 30; i++)
        recs.push_back(Hdr("F" + std::to_string(i), i, i, 0, "s", 1));
    WriteHdrRecords(1, recs);
    std::vector<TagEntry> in;
    for (int i = 0; i < 100; i++)
        in.push_back(
            Tag(("N" + std::to_string(i) + ".ZIP").c_str(), int16_t(i % 3 + 1), int16_t(i * 7)));
    in[5] = Tag("", 1, 2);
    // With indexes counted from 0, -1 is stored as 0xFFFF and must come back as -1.
    in[6] = Tag("ABCDEFGH.ZIP", -1, -1);
    ASSERT_EQ(Compile(in), 0);
    std::string first = List();
    TagTable back = {};
    ASSERT_EQ(ReadTagList(&back), 0);
    ASSERT_EQ(back.NbTag, 100);
    for (int i = 0; i < 100; i++) {
        EXPECT_STREQ(back[i].Name, in[i].Name) << i;
        EXPECT_EQ(back[i].Area, in[i].Area) << i;
        EXPECT_EQ(back[i].RecNo, in[i].RecNo) << i;
    }
    ASSERT_EQ(CompileTagList(bbs.filesdir.c_str(), &back), 0);
    EXPECT_EQ(List(), first);
}

TEST_F(TagList, EmptyTableEmptiesTheFile) {
    bbs.WriteTagList({rec::TagRec("OLD.ZIP", 1, 0)});
    ASSERT_EQ(Compile({}), 0);
    // The file is emptied, not removed: ReadTagList returns 0 for an empty list but 1 for a
    // missing one.
    EXPECT_TRUE(rec::FileExists(bbs.TagListPath()));
    EXPECT_EQ(List(), "");
}

TEST_F(TagList, CompileChangesNeitherTableNorCount) {
    TagTable before;
    tags[0] = Tag("A.ZIP", 1, 0);
    tags.NbTag = 1;
    // Copies the whole table, so the comparison also covers the unused entries behind the first.
    std::memcpy(&before, &tags, sizeof tags);
    ASSERT_EQ(CompileTagList(bbs.filesdir.c_str(), &tags), 0);
    EXPECT_EQ(tags.NbTag, 1);
    EXPECT_EQ(std::memcmp(&before, &tags, sizeof tags), 0);
}

TEST_F(TagList, ListOfAnyCaseIsReadAndReplaced) {
    rec::WriteFile(bbs.nodedir + "/TAGLIST.RA", rec::TagRec("UPPER.ZIP", 2, 3));
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(tags.NbTag, 1);
    EXPECT_STREQ(tags[0].Name, "UPPER.ZIP");
    ASSERT_EQ(CompileTagList(bbs.filesdir.c_str(), &tags), 0);
    // The list is replaced under the name it was found by; a second, lower-case file would leave
    // two lists in the directory.
    EXPECT_EQ(rec::ListDir(bbs.nodedir), std::vector<std::string>{"TAGLIST.RA"});
    // Area 2 has no header file here, so the rewritten record has zero fields, as the one read
    // did.
    EXPECT_EQ(rec::ReadFile(bbs.nodedir + "/TAGLIST.RA"), rec::TagRec("UPPER.ZIP", 2, 3));
}

TEST_F(TagList, NewListIsCreatedAsLowerCase) {
    ASSERT_EQ(Compile({Tag("A.ZIP", 1, 0)}), 0);
    EXPECT_EQ(rec::ListDir(bbs.nodedir), std::vector<std::string>{"taglist.ra"});
}

TEST_F(TagList, ReplacedListKeepsItsPermissions) {
    bbs.WriteTagList({});
    ASSERT_EQ(chmod(bbs.TagListPath().c_str(), 0640), 0);
    ASSERT_EQ(Compile({Tag("A.ZIP", 1, 0)}), 0);
    struct stat st;
    ASSERT_EQ(stat(bbs.TagListPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(TagList, NewListTakesNoForeignModeBits) {
    bbs.WriteTagList({});
    // Set-user-id, set-group-id and rwxrwxr-x. Of these the read and write bits remain: 0775
    // masked with 0666 is 0664.
    ASSERT_EQ(chmod(bbs.TagListPath().c_str(), 06775), 0);
    ASSERT_EQ(Compile({Tag("A.ZIP", 1, 0)}), 0);
    struct stat st;
    ASSERT_EQ(stat(bbs.TagListPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u) << "set-id, sticky or execute bits copied";
}

// A link at the name is no list: its target is neither read nor written,
// and the new list replaces the link itself.
TEST_F(TagList, SymbolicLinkIsNeverFollowed) {
    const std::string secret = bbs.root.path() + "/secret";
    // The target is a well-formed record, so following the link would load one tag and be noticed.
    rec::WriteFile(secret, rec::TagRec("SECRET.TXT", 1, 0));
    ASSERT_EQ(symlink(secret.c_str(), bbs.TagListPath().c_str()), 0);
    tags.NbTag = 0;
    EXPECT_EQ(ReadTagList(&tags), 1);
    EXPECT_EQ(tags.NbTag, 0) << "the link's target was read as the list";
    ASSERT_EQ(Compile({Tag("A.ZIP", 1, 0)}), 0);
    struct stat st;
    // lstat looks at the name itself; stat would follow a link and report a regular file in either
    // case.
    ASSERT_EQ(lstat(bbs.TagListPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(rec::ReadFile(secret), rec::TagRec("SECRET.TXT", 1, 0));
    EXPECT_EQ(rec::ParseTagRec(List()).name, "A.ZIP");
}

// Whoever may create files in the node directory cannot block the saving
// by taking the scratch names first.
TEST_F(TagList, TakenScratchNamesDoNotBlockTheWrite) {
    // Takes the names with this process's own id and the numbers 0 to 99, as CompileTagList runs
    // in the same process.
    for (int i = 0; i < 100; i++)
        rec::WriteFile(
            bbs.nodedir + "/.taglist.ra." + std::to_string(getpid()) + "." + std::to_string(i), "");
    EXPECT_EQ(Compile({Tag("A.ZIP", 1, 0)}), 0);
    EXPECT_EQ(rec::ParseTagRec(List()).name, "A.ZIP");
}

// --- the record index counted from 1 on disk ---

class TagListBase : public TagList {};

TEST_F(TagListBase, BaseOneWritesIndexPlusOne) {
    // Overrides the fixture's unset variable until the end of this test.
    rec::ScopedEnv one("QRIX_TAGLIST_RECNO_BASE", "1");
    std::vector<rec::HdrRec> recs(3, Hdr("X", 1, 1, 0, "", 1));
    recs[2] = Hdr("TWO.ZIP", 22, 23, 4, "two", 24);
    WriteHdrRecords(1, recs);
    ASSERT_EQ(Compile({Tag("TWO.ZIP", 1, 2)}), 0);
    // The base changes the stored index alone; the header is still looked up with the 2 in memory,
    // at byte 388.
    EXPECT_EQ(List(), rec::TagRecFrom("TWO.ZIP", recs[2], 1, 3))
        << "index 2 stored as 3, fields of record 2";
}

TEST_F(TagListBase, BaseOneReadsFieldMinusOne) {
    rec::ScopedEnv one("QRIX_TAGLIST_RECNO_BASE", "1");
    bbs.WriteTagList({rec::TagRec("THREE.ZIP", 1, 3), rec::TagRec("NONE.ZIP", 1, 0)});
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(tags.NbTag, 2);
    EXPECT_EQ(tags[0].RecNo, 2);
    EXPECT_EQ(tags[1].RecNo, -1) << "a field of 0 is a tag without a record";
}

TEST_F(TagListBase, BaseOneTagWithoutRecordWrittenWithZeroFields) {
    rec::ScopedEnv one("QRIX_TAGLIST_RECNO_BASE", "1");
    // Record 65,535 would be the one read if -1 were taken as an index.
    WriteHdrRecords(1, {Hdr("ZERO.ZIP", 5, 5, 4, "zero", 5)});
    std::string in = rec::TagRec("NONE.ZIP", 1, 0) + rec::TagRec("ZERO.ZIP", 1, 1);
    rec::WriteFile(bbs.TagListPath(), in);
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(CompileTagList(bbs.filesdir.c_str(), &tags), 0);
    // The field 0 was read as -1 and goes back as -1 + 1 = 0, with no header looked up for it.
    EXPECT_EQ(List().substr(0, 50), rec::TagRec("NONE.ZIP", 1, 0));
    EXPECT_EQ(List().substr(50),
              rec::TagRecFrom("ZERO.ZIP", Hdr("ZERO.ZIP", 5, 5, 4, "zero", 5), 1, 1));
}

TEST_F(TagListBase, BaseOneRoundTripKeepsTheFileByteForByte) {
    rec::ScopedEnv one("QRIX_TAGLIST_RECNO_BASE", "1");
    rec::HdrRec a = Hdr("A.ZIP", 10, 11, 0, "a", 12), b = Hdr("B.ZIP", 20, 21, 4, "bee", 22);
    WriteHdrRecords(1, {a, b});
    // The records are neither sorted by index nor all backed by a header, so order and the empty
    // record must survive too.
    std::string in = rec::TagRecFrom("B.ZIP", b, 1, 2) + rec::TagRec("GONE.ZIP", 1, 0) +
                     rec::TagRecFrom("A.ZIP", a, 1, 1);
    rec::WriteFile(bbs.TagListPath(), in);
    ASSERT_EQ(ReadTagList(&tags), 0);
    ASSERT_EQ(tags.NbTag, 3);
    EXPECT_EQ(tags[0].RecNo, 1);
    EXPECT_EQ(tags[2].RecNo, 0);
    ASSERT_EQ(CompileTagList(bbs.filesdir.c_str(), &tags), 0);
    EXPECT_EQ(List(), in);
}

// TagList already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TagListBaseZero : public TagList, public ::testing::WithParamInterface<const char*> {};

TEST_P(TagListBaseZero, FileIsExactlyTheIndex) {
    // The text "1" alone selects base 1. "01" and " 1" would also give 1 if parsed as numbers, yet
    // must act as base 0.
    rec::ScopedEnv env("QRIX_TAGLIST_RECNO_BASE", GetParam());
    rec::HdrRec r0 = Hdr("R0.ZIP", 1, 2, 0, "zero", 3), r2 = Hdr("R2.ZIP", 4, 5, 4, "two", 6);
    WriteHdrRecords(1, {r0, rec::HdrRec{}, r2});
    ASSERT_EQ(Compile({Tag("R2.ZIP", 1, 2), Tag("R0.ZIP", 1, 0)}), 0);
    // Records follow the order of the table, not that of the indexes.
    std::string expect = rec::TagRecFrom("R2.ZIP", r2, 1, 2) + rec::TagRecFrom("R0.ZIP", r0, 1, 0);
    EXPECT_EQ(List(), expect);
    ASSERT_EQ(ReadTagList(&tags), 0);
    EXPECT_EQ(tags[0].RecNo, 2);
    EXPECT_EQ(tags[1].RecNo, 0) << "0 is record 0 itself";
}

// Unset (nullptr), "0", and values that are not 0 or 1.
INSTANTIATE_TEST_SUITE_P(Values, TagListBaseZero,
                         ::testing::Values(nullptr, "0", "2", "01", " 1", "yes", ""));

} // namespace
