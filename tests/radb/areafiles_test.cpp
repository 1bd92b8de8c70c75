// Every offered record of an area, and the description file mapped.
#include "radb/areafiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "tests/support/records.h"

namespace {

TEST(AreaFiles, EveryOfferedRecordWithItsNumberPastFiveHundred) {
    rec::BbsFixture bbs;
    std::vector<rec::BbsFile> files;
    for (int i = 0; i < 1200; i++) {
        rec::BbsFile f;
        f.hdr.name = "F" + std::to_string(i) + ".ZIP";
        f.hdr.attr = i % 7 == 0 ? 0x20 : (i % 11 == 0 ? 4 : 0);
        f.hdr.size = i * 3;
        f.hdr.downloads = static_cast<int16_t>(i);
        f.hdr.upload_date = rec::DosDate(2000 + i % 20, 1, 1);
        // Records not offered bound no description (as in the plain list).
        f.desc = i % 5 && i % 7 ? "text " + std::to_string(i) + "\r\n" : "";
        files.push_back(f);
    }
    bbs.AddArea(3, files);
    Area = 3;
    AreaFiles a;
    ASSERT_TRUE(a.Read(bbs.filesdir.c_str()));
    int expect = 0;
    for (int i = 0; i < 1200; i++)
        expect += i % 7 != 0;
    ASSERT_EQ(a.Count(), expect);
    DescMap m;
    ASSERT_TRUE(m.Map(bbs.filesdir.c_str()));
    for (int k = 0; k < a.Count(); k++) {
        const AreaFile& f = a[k];
        const int i = f.RecNo;
        ASSERT_NE(i % 7, 0);
        EXPECT_EQ(std::string(f.Name), "F" + std::to_string(i) + ".ZIP");
        EXPECT_EQ(f.Size, i * 3);
        EXPECT_EQ(f.Free, i % 11 == 0 ? 4 : 0);
        EXPECT_EQ(f.Uploaded, rec::DosDate(2000 + i % 20, 1, 1));
        const uint8_t* t;
        const size_t n = m.Text(f.DescPtr, f.DescEnd, 720, &t);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t), n),
                  files[static_cast<size_t>(i)].desc)
            << i;
    }
    Area = 1;
}

// A description runs to the next larger pointer, is cut at a NUL, at the
// limit asked for and at the file's end; a pointer past the end gives none.
TEST(AreaFiles, DescriptionBounds) {
    rec::BbsFixture bbs;
    std::vector<rec::BbsFile> files(4);
    for (size_t i = 0; i < files.size(); i++)
        files[i].hdr.name = "F" + std::to_string(i);
    files[0].desc = "first\r\n";
    files[1].desc = std::string("nul\0after", 9);
    files[2].desc = std::string(2000, 'x');
    files[3].hdr.descptr = 1 << 30; // far past the end
    bbs.AddArea(1, files);
    AreaFiles a;
    ASSERT_TRUE(a.Read(bbs.filesdir.c_str()));
    DescMap m;
    ASSERT_TRUE(m.Map(bbs.filesdir.c_str()));
    struct Case {
        int k;
        size_t max;
        std::string want;
    } cases[] = {{0, 720, "first\r\n"},
                 {1, 720, "nul"},
                 {2, 720, std::string(720, 'x')},
                 {2, 5000, std::string(2000, 'x')},
                 {3, 720, ""}};
    for (const Case& c : cases) {
        const uint8_t* t;
        size_t n = m.Text(a[c.k].DescPtr, a[c.k].DescEnd, c.max, &t);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t), n), c.want) << c.k;
    }
    EXPECT_EQ(a[2].DescEnd, 1 << 30) << "the next larger pointer, past the end or not";
    EXPECT_EQ(a[3].DescEnd, INT32_MAX);
}

// The description file cut short (or grown) while mapped: the next look
// maps it again, and nothing past its new end is read.
TEST(AreaFiles, ADescriptionFileCutShortIsMappedAgain) {
    rec::BbsFixture bbs;
    std::vector<rec::BbsFile> files(2);
    files[0].hdr.name = "A";
    files[0].desc = std::string(10000, 'a');
    files[1].hdr.name = "B";
    files[1].desc = std::string(10000, 'b');
    bbs.AddArea(1, files);
    AreaFiles a;
    ASSERT_TRUE(a.Read(bbs.filesdir.c_str()));
    DescMap m;
    ASSERT_TRUE(m.Map(bbs.filesdir.c_str()));
    EXPECT_EQ(m.Size(), 20000u);
    ASSERT_EQ(truncate(bbs.TxtPath(1).c_str(), 100), 0);
    m.Refresh();
    EXPECT_EQ(m.Size(), 100u);
    const uint8_t* t;
    EXPECT_EQ(m.Text(a[1].DescPtr, a[1].DescEnd, 720, &t), 0u);
    EXPECT_EQ(m.Text(a[0].DescPtr, a[0].DescEnd, 720, &t), 100u);
    ASSERT_EQ(truncate(bbs.TxtPath(1).c_str(), 0), 0);
    m.Refresh();
    EXPECT_EQ(m.Text(a[0].DescPtr, a[0].DescEnd, 720, &t), 0u);
    rec::WriteFile(bbs.TxtPath(1), std::string(300, 'c'));
    m.Refresh();
    EXPECT_EQ(m.Text(a[0].DescPtr, a[0].DescEnd, 720, &t), 300u);
}

TEST(AreaFiles, MissingFilesAreReported) {
    rec::TempDir dir;
    AreaFiles a;
    EXPECT_FALSE(a.Read(dir.path().c_str()));
    EXPECT_EQ(a.Count(), 0);
    DescMap m;
    EXPECT_FALSE(m.Map(dir.path().c_str()));
}

} // namespace
