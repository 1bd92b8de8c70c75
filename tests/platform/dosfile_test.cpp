// DOS paths mapped onto this system, and names found whatever their case.
#include "platform/dosfile.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "tests/support/records.h"

namespace {

struct MapCase {
    const char* drive_c; // QRIX_DRIVE_C, or nullptr
    const char* in;
    const char* out;
};

class MapDos : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapDos, Maps) {
    const MapCase& c = GetParam();
    // Both spellings of the variable are set here: the upper-case one from the case, the
    // lower-case one removed. Otherwise a QRIX_DRIVE_c in the tester's own environment could
    // answer for the rows whose mapping is unset or empty.
    rec::ScopedEnv upper("QRIX_DRIVE_C", c.drive_c);
    rec::ScopedEnv lower("QRIX_DRIVE_c", nullptr);
    EXPECT_EQ(MapDosPath(c.in), c.out) << "QRIX_DRIVE_C=" << (c.drive_c ? c.drive_c : "(unset)");
}

// With /srv/bbs/c mapped, the text after "C:" is joined with exactly one slash: "C:RA" gains one,
// while a mapping that ends in a slash, or is "/" itself, gets no second. A trailing backslash
// stays as a slash. A drive without a mapping keeps its letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapDos,
    ::testing::Values(MapCase{"/srv/bbs/c", "C:\\RA\\FILES", "/srv/bbs/c/RA/FILES"},
                      MapCase{"/srv/bbs/c", "C:\\RA\\FILES\\", "/srv/bbs/c/RA/FILES/"},
                      MapCase{"/srv/bbs/c", "c:\\RA", "/srv/bbs/c/RA"},
                      MapCase{"/srv/bbs/c/", "C:\\RA", "/srv/bbs/c/RA"},
                      MapCase{"/srv/bbs/c", "C:", "/srv/bbs/c"},
                      MapCase{"/srv/bbs/c", "C:RA", "/srv/bbs/c/RA"}, MapCase{"/", "C:\\RA", "/RA"},
                      MapCase{"/srv/bbs/c", "D:\\RA", "D:/RA"}, // no mapping for D
                      MapCase{nullptr, "C:\\RA\\FILES\\", "C:/RA/FILES/"},
                      MapCase{"", "C:\\RA", "C:/RA"}, // an empty mapping is none
                      MapCase{"/srv/bbs/c", "\\RA\\FILES", "/RA/FILES"},
                      MapCase{"/srv/bbs/c", "RA\\FILES", "RA/FILES"},
                      MapCase{"/srv/bbs/c", "/already/unix", "/already/unix"},
                      MapCase{"/srv/bbs/c", "", ""}));

TEST(MapDosLower, LowerCaseVariableServesToo) {
    rec::ScopedEnv upper("QRIX_DRIVE_E", nullptr);
    rec::ScopedEnv lower("QRIX_DRIVE_e", "/mnt/e");
    EXPECT_EQ(MapDosPath("E:\\X"), "/mnt/e/X");
}

class Find : public ::testing::Test {
  protected:
    rec::TempDir dir;
    void SetUp() override {
        rec::MakeDirs(dir / "RA/FILES/HDR");
        rec::WriteFile(dir / "RA/FILES/HDR/FDB5.HDR", "x");
        // The mixed case makes the lookups below miss by exact name on a case-sensitive file
        // system.
        rec::WriteFile(dir / "RA/Config.Ra", "y");
    }
};

TEST_F(Find, ExactNameFirst) {
    // SetUp already wrote Config.Ra, so two names now match without case; the one spelled exactly
    // as asked must win.
    rec::WriteFile(dir / "RA/config.ra", "exact");
    EXPECT_EQ(FindPath(dir / "RA/config.ra"), dir / "RA/config.ra");
}

TEST_F(Find, EachComponentMatchedWithoutCase) {
    EXPECT_EQ(FindPath(dir / "ra/files/hdr/fdb5.hdr"), dir / "RA/FILES/HDR/FDB5.HDR");
    EXPECT_EQ(FindPath(dir / "RA/CONFIG.RA"), dir / "RA/Config.Ra");
    // The doubled slash shrinks to one, while the "." component is kept in the result.
    EXPECT_EQ(FindPath(dir / "ra//files/./hdr/FDB5.hdr"), dir / "RA/FILES/./HDR/FDB5.HDR");
}

TEST_F(Find, NothingMatchingGivesThePathBack) {
    // "ra" alone would match RA, but a later component fails, so the path comes back as given and
    // not half corrected.
    EXPECT_EQ(FindPath(dir / "ra/nothing/fdb5.hdr"), dir / "ra/nothing/fdb5.hdr");
    EXPECT_EQ(FindPath(""), "");
}

TEST_F(Find, RelativeToTheCurrentDirectory) {
    rec::ScopedCwd cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    EXPECT_EQ(FindPath("ra/config.ra"), "RA/Config.Ra");
    EXPECT_EQ(FindPath("./Ra/Files/hdr/Fdb5.Hdr"), "./RA/FILES/HDR/FDB5.HDR");
    // OpenRead does the caseless lookup itself; the path is passed to it uncorrected.
    UniqueFile f(OpenRead("ra/files/hdr/fdb5.hdr"));
    ASSERT_TRUE(f);
    EXPECT_EQ(std::fgetc(f.get()), 'x');
}

TEST_F(Find, OpenReadOnlyOpensRegularFiles) {
    // This matches the directory RA/FILES. fopen can open a directory for reading on Linux, so
    // finding the name is not enough.
    EXPECT_FALSE(UniqueFile(OpenRead((dir / "ra/files").c_str())));
    EXPECT_FALSE(UniqueFile(OpenRead((dir / "ra/missing").c_str())));
    UniqueFile f(OpenRead((dir / "RA/CONFIG.RA").c_str()));
    ASSERT_TRUE(f);
    EXPECT_EQ(std::fgetc(f.get()), 'y');
}

} // namespace
