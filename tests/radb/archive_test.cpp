// The archive listing against archives made here by zip, tar and gzip and by
// libarchive's writer, damaged ones, files that are no archive, and the
// bounds.
#include "radb/archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/archives.h"
#include "tests/support/records.h"

namespace {

// Written in this order by the archive tests and compared by index, so a listing must keep the
// order of writing. The times are whole even seconds in UTC, from 946684800 (1 January 2000) on,
// which DOS time can hold without rounding.
const std::vector<arc::Member> kMembers = {
    {"README.TXT", "Read me first.\r\n", 946684800},
    {"SETUP.EXE", std::string(3000, 'x'), 978307200},
    {"DOCS/MANUAL.DOC", std::string(12345, 'm'), 1000000000},
};

// One way of making an archive: the label for failure output, the file name to write, the maker,
// which returns false on failure, and the format name the listing must report.
struct Made {
    const char* what;
    const char* file;
    std::function<bool(const std::string&)> make;
    const char* format;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Made;
// without it a failing case is shown as raw bytes.
void PrintTo(const Made& m, std::ostream* os) {
    *os << m.what;
}

class ArchiveFormats : public ::testing::TestWithParam<Made> {};

// Each maker writes the same members, so one set of expectations serves all formats; only the
// format name differs by case.
TEST_P(ArchiveFormats, ListsNamesSizesAndDates) {
    rec::TempDir d;
    const Made& m = GetParam();
    const std::string path = d / m.file;
    ASSERT_TRUE(m.make(path)) << m.what;
    ArchiveListing l = ListArchive(path.c_str());
    ASSERT_EQ(l.status, ArchiveStatus::Listed);
    EXPECT_EQ(l.format, m.format);
    // A whole archive within the default bounds must raise none of the three flags that mark an
    // incomplete listing.
    EXPECT_FALSE(l.more || l.cut || l.damaged);
    // Must stop the test on a mismatch, since the loop indexes both lists by the same counter.
    ASSERT_EQ(l.items.size(), kMembers.size());
    for (size_t i = 0; i < kMembers.size(); i++) {
        EXPECT_EQ(l.items[i].name, kMembers[i].name);
        EXPECT_EQ(l.items[i].size, static_cast<int64_t>(kMembers[i].data.size()));
        ASSERT_TRUE(l.items[i].has_mtime);
        // ZIP keeps DOS times, to the even second in local time.
        EXPECT_LE(std::llabs(static_cast<long long>(l.items[i].mtime - kMembers[i].mtime)), 2);
    }
}

// The last argument names each case by its file name less the first two characters: "A.TGZ" gives
// "TGZ". File names here therefore need a two-character prefix and distinct, purely alphanumeric
// endings, as GoogleTest refuses duplicate or otherwise spelled names.
INSTANTIATE_TEST_SUITE_P(
    Made, ArchiveFormats,
    ::testing::Values(
        Made{"zip", "A.ZIP", [](const std::string& p) { return arc::Zip(p, kMembers); }, "ZIP"},
        Made{"tar -z", "A.TGZ", [](const std::string& p) { return arc::TarGz(p, kMembers); },
             "tar.gz"},
        Made{"7z writer", "A.7Z",
             [](const std::string& p) { return arc::Write(p, "7zip", "", kMembers); }, "7z"},
        Made{"tar.bz2 writer", "A.TBZ",
             [](const std::string& p) { return arc::Write(p, "ustar", "bzip2", kMembers); },
             "tar.bz2"},
        // The format is found by content, whatever the name says.
        Made{"zip named .txt", "A.TXT",
             [](const std::string& p) { return arc::Write(p, "zip", "", kMembers); }, "ZIP"}),
    [](const auto& p) { return std::string(p.param.file).substr(2); });

TEST(Archive, SingleGzipFileIsOneEntry) {
    rec::TempDir d;
    rec::WriteFile(d / "NOTES.TXT", "some notes\n");
    // gzip replaces NOTES.TXT by NOTES.TXT.gz; -n leaves the original name and time out of the
    // header, so only the format and the count are checked below.
    ASSERT_EQ(rec::RunIn(d.path(), {"gzip", "-n", "NOTES.TXT"}), 0);
    ArchiveListing l = ListArchive((d / "NOTES.TXT.gz").c_str());
    ASSERT_EQ(l.status, ArchiveStatus::Listed);
    EXPECT_EQ(l.format, "gz");
    EXPECT_EQ(l.items.size(), 1u);
}

// Contents that must not be listed, with the status expected for them.
struct NotOne {
    const char* what;
    std::string bytes;
    ArchiveStatus status;
};

void PrintTo(const NotOne& n, std::ostream* os) {
    *os << n.what;
}

class NotArchives : public ::testing::TestWithParam<NotOne> {};

// The file is called F.ZIP in every case, so an answer taken from the name instead of the content
// would fail.
TEST_P(NotArchives, OnePlainAnswer) {
    rec::TempDir d;
    rec::WriteFile(d / "F.ZIP", GetParam().bytes);
    ArchiveListing l = ListArchive((d / "F.ZIP").c_str());
    EXPECT_EQ(l.status, GetParam().status);
    EXPECT_TRUE(l.items.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotArchives,
    ::testing::Values(NotOne{"empty", "", ArchiveStatus::NotArchive},
                      NotOne{"text", "just some text\r\n", ArchiveStatus::NotArchive},
                      NotOne{"bytes", std::string(5000, '\xF3'), ArchiveStatus::NotArchive}));

TEST(Archive, MissingDirectoryAndFifoAreNotOnLine) {
    rec::TempDir d;
    EXPECT_EQ(ListArchive((d / "NONE.ZIP").c_str()).status, ArchiveStatus::NotOnLine);
    EXPECT_EQ(ListArchive(d.path().c_str()).status, ArchiveStatus::NotOnLine);
    // Nothing ever opens the write end, so a plain blocking open for reading would hang the test
    // here instead of failing it.
    ASSERT_EQ(mkfifo((d / "PIPE.ZIP").c_str(), 0600), 0);
    EXPECT_EQ(ListArchive((d / "PIPE.ZIP").c_str()).status, ArchiveStatus::NotOnLine);
}

TEST(Archive, UnreadableFileIsNotOnLine) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads past file modes";
    rec::TempDir d;
    ASSERT_TRUE(arc::Zip(d / "A.ZIP", kMembers));
    // Mode 0 takes the read permission from the owner too, so the file exists but cannot be
    // opened.
    ASSERT_EQ(chmod((d / "A.ZIP").c_str(), 0), 0);
    EXPECT_EQ(ListArchive((d / "A.ZIP").c_str()).status, ArchiveStatus::NotOnLine);
}

// Written as a.zip and asked for as A.ZIP: on a case-sensitive file system the exact name does not
// exist, and only a search that ignores case finds it.
TEST(Archive, NameFoundWhateverItsCase) {
    rec::TempDir d;
    ASSERT_TRUE(arc::Zip(d / "a.zip", kMembers));
    EXPECT_EQ(ListArchive((d / "A.ZIP").c_str()).items.size(), kMembers.size());
}

// A tar.gz cut anywhere: what could be read, then a damaged or empty end,
// never more entries than were written.
TEST(Archive, TruncatedArchivesListWhatTheyHold) {
    rec::TempDir d;
    for (const char* kind : {"zip", "tgz", "7z"}) {
        const std::string whole = d / "WHOLE";
        const std::string k = kind;
        const bool made = k == "zip"   ? arc::Zip(whole, kMembers)
                          : k == "tgz" ? arc::TarGz(whole, kMembers)
                                       : arc::Write(whole, "7zip", "", kMembers);
        ASSERT_TRUE(made) << kind;
        const std::string bytes = rec::ReadFile(whole);
        // The step grows with the archive, so at most 40 cuts are tried per kind: 400 bytes give a
        // step of 11 and 37 cuts, at 1, 12, and so on to 397.
        for (size_t cut = 1; cut < bytes.size(); cut += 1 + bytes.size() / 40) {
            rec::WriteFile(d / "CUT", bytes.substr(0, cut));
            ArchiveListing l = ListArchive((d / "CUT").c_str());
            EXPECT_LE(l.items.size(), kMembers.size()) << kind << " cut at " << cut;
            // A short listing must say that it is short. A status other than Listed is accepted,
            // and so is a full list without a flag, since a cut may fall behind the last entry.
            if (l.status == ArchiveStatus::Listed && l.items.size() < kMembers.size()) {
                EXPECT_TRUE(l.damaged || l.cut) << kind << " cut at " << cut;
            }
        }
    }
}

TEST(Archive, EntriesBoundedWithMoreMarked) {
    rec::TempDir d;
    std::vector<arc::Member> many;
    // Five more than the 1000 entries listed by default, so the bound is reached with entries
    // still to come.
    for (int i = 0; i < 1005; i++)
        many.push_back({"F" + std::to_string(i) + ".TXT", "x", 946684800});
    ASSERT_TRUE(arc::Write(d / "MANY.ZIP", "zip", "", many));
    ArchiveListing l = ListArchive((d / "MANY.ZIP").c_str());
    EXPECT_EQ(l.items.size(), 1000u);
    EXPECT_TRUE(l.more);
    // Names count from F0, so the 1000th entry is F999: the first entries are kept, not the last.
    EXPECT_EQ(l.items[999].name, "F999.TXT");
    ArchiveLimits few;
    few.max_entries = 3;
    EXPECT_EQ(ListArchive((d / "MANY.ZIP").c_str(), few).items.size(), 3u);
}

TEST(Archive, ByteAndTimeBoundsEndTheListing) {
    rec::TempDir d;
    std::vector<arc::Member> big;
    // 40 members of 100,000 bytes make 4,000,000 bytes of data, eight times the byte bound set
    // below.
    for (int i = 0; i < 40; i++)
        big.push_back({"B" + std::to_string(i),
                       std::string(100000, static_cast<char>('a' + i % 26)), 946684800});
    // A tar must be read through to find each header.
    ASSERT_TRUE(arc::Write(d / "BIG.TAR", "ustar", "", big));
    ArchiveLimits bytes;
    bytes.max_bytes = 500000;
    ArchiveListing l = ListArchive((d / "BIG.TAR").c_str(), bytes);
    EXPECT_EQ(l.status, ArchiveStatus::Listed);
    EXPECT_TRUE(l.cut);
    // The exact count depends on how much is read at a time, so the test asks only for fewer than
    // all 40.
    EXPECT_LT(l.items.size(), big.size());
    ArchiveLimits no_time;
    // Zero means no time at all, not an unlimited time: the listing ends before its first entry
    // and is marked cut.
    no_time.max_nanos = 0;
    ArchiveListing t = ListArchive((d / "BIG.TAR").c_str(), no_time);
    EXPECT_TRUE(t.cut);
    EXPECT_TRUE(t.items.empty());
}

TEST(Archive, NamesKeptAsBytesAndBounded) {
    rec::TempDir d;
    // Eight bytes, among them an escape sequence and other control characters, then 300 letters:
    // 308 bytes in all.
    const std::string hostile = std::string("A\x1b[2J\x07\x16\x0c") + std::string(300, 'n');
    // The pax format is needed here: a ustar header has no room for a name this long without a
    // slash.
    ASSERT_TRUE(arc::Write(d / "H.TAR", "pax", "", {{hostile, "x", 0}}));
    ArchiveListing l = ListArchive((d / "H.TAR").c_str());
    ASSERT_EQ(l.items.size(), 1u);
    // Control bytes come back unchanged and only the length is limited, so whoever shows a name
    // receives them raw.
    EXPECT_EQ(l.items[0].name, hostile.substr(0, kMaxItemName));
}

TEST(Archive, DescriptorLeftOpenAndNothingWritten) {
    rec::TempDir d;
    ASSERT_TRUE(arc::Zip(d / "A.ZIP", kMembers));
    int fd = ::open((d / "A.ZIP").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The caller keeps ownership of the descriptor. Had this call closed it, the second listing
    // would fail; had the second call gone on from the offset left behind, it would miss the
    // entries.
    EXPECT_EQ(ListArchiveFd(fd).items.size(), kMembers.size());
    EXPECT_EQ(ListArchiveFd(fd).items.size(), kMembers.size()); // read again from the start
    ::close(fd);
    // The archive must be the only file left in its directory, so a listing may not unpack or
    // leave temporary files beside it.
    EXPECT_EQ(rec::ListDir(d.path()), std::vector<std::string>{"A.ZIP"});
}

} // namespace
