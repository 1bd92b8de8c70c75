// Sixteen callers at once: one door per node directory of one BBS, all
// sharing config.ra and the file database, started together. Every door
// comes up, finds the configuration, and writes its own node's taglist.ra
// exactly as the records give it.
#include <chrono>
#include <memory>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

namespace {

using Clock = std::chrono::steady_clock;

// Also the number of bytes written into the start gate, one for each door.
constexpr int kDoors = 16;

int MsSince(Clock::time_point t) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Appends what the caller receives to got until text is in it. Text already there counts without
// another read, and each search covers the whole of got, so a text split between two reads is
// still found. False means the time ran out or ReadSome gave up; got keeps what came until then.
bool ReadUntil(DoorProcess& d, std::string& got, const std::string& text, int max_ms) {
    auto t0 = Clock::now();
    while (got.find(text) == std::string::npos) {
        if (MsSince(t0) >= max_ms) return false;
        if (!ReadSome(d.caller_fd(), got, 50)) return false;
    }
    return true;
}

struct Node {
    std::string dir;
    int16_t area = 1;
    int skip = 0; // bar steps down before tagging
    int tags = 0; // files tagged, one after another
    std::string expected;
    DoorProcess door;
    std::string screen; // what reached the caller
};

TEST(Load, SixteenDoorsAtOnce) {
    E2eBbs b(40);
    // A second area in the same file database.
    std::vector<rec::BbsFile> two;
    for (int i = 0; i < 25; i++) {
        rec::BbsFile f;
        char name[16];
        std::snprintf(name, sizeof name, "TWO%05d.ARJ", i);
        f.hdr.name = name;
        f.hdr.size = 77000 + i;
        // Size, date and the 16-bit field differ from record to record, so a tag taken from the
        // wrong record shows in the comparison.
        f.hdr.date = 0x5A210000u + static_cast<uint32_t>(i);
        f.hdr.attr = static_cast<uint8_t>(i % 3 == 0 ? 4 : 0x10);
        f.hdr.str2 = "Uploaded by node " + std::to_string(i);
        f.hdr.v168 = static_cast<uint16_t>(500 + i);
        f.desc = "Area two, file " + std::to_string(i) + "\r\n";
        two.push_back(f);
    }
    b.bbs.AddArea(2, two);
    // Taken after AddArea, since the expected tags for area 2 are built from these headers.
    const std::vector<rec::HdrRec> hdr1 = b.bbs.area(1), hdr2 = b.bbs.area(2);
    // The record expected for file i of an area; i counts from 0 and serves both as index into the
    // headers and as record number.
    auto tag = [&](int16_t area, int i) {
        const rec::HdrRec& h = (area == 1 ? hdr1 : hdr2)[static_cast<size_t>(i)];
        return rec::TagRecFrom(h.name, h, area, static_cast<int16_t>(i));
    };

    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    // Each node lives behind its own pointer, so it stays at its address while the vector grows.
    std::vector<std::unique_ptr<Node>> nodes;
    for (int n = 0; n < kDoors; n++) {
        auto node = std::make_unique<Node>();
        node->dir = b.bbs.root.path() + "/node" + std::to_string(n + 1);
        rec::MakeDirs(node->dir);
        node->area = static_cast<int16_t>(n % 2 ? 2 : 1);
        // Skip is 0 to 6 and tags 1 to 3, so no index passes 8 and both areas are long enough. For
        // n = 5 that is area 2, skip 5, three tags: records 5, 6 and 7.
        node->skip = n % 7;
        node->tags = 1 + n % 3;
        rec::WriteFile(
            node->dir + "/exitinfo.bbs",
            rec::ExitInfo(19200, "Caller " + std::to_string(n + 1), "Node Town", 0, node->area));
        // Every fourth node kept a tag of the other area from an earlier visit.
        if (n % 4 == 0) {
            // A multiple of 4 is even, so these nodes are in area 1 and the old tag is record 20
            // of area 2. It goes first in expected because new tags must be added behind it.
            const std::string old = tag(node->area == 1 ? 2 : 1, 20);
            rec::WriteFile(node->dir + "/taglist.ra", old);
            node->expected = old;
        }
        for (int t = 0; t < node->tags; t++)
            node->expected += tag(node->area, node->skip + t);

        DoorProcess& d = node->door;
        d.binary = b.doordir + "/qrix";
        d.line = LineKind::kDevice;
        d.cwd = node->dir;
        d.env["RA"] = b.bbs.bbsdir;
        d.args = {"1"};
        d.operator_console = false;
        d.stderr_path = node->dir + "/err";
        // All doors share the read end, so it must stay open here until the last one has started.
        d.start_gate = gate[0];
        ASSERT_TRUE(d.start()) << "node " << n + 1;
        nodes.push_back(std::move(node));
    }
    // All forked and waiting: let them go together.
    const std::string go(kDoors, 'g');
    // Written while the read end is still open here, as a pipe without a reader would fail the
    // write.
    ASSERT_EQ(write(gate[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    close(gate[0]);
    close(gate[1]);

    for (int n = 0; n < kDoors; n++) {
        Node& node = *nodes[static_cast<size_t>(n)];
        const std::string first = node.area == 1 ? "FILE0001.ZIP" : "TWO00000.ARJ";
        const std::string desc = node.area == 1 ? "Description of file 1" : "Area two, file 0";
        EXPECT_TRUE(ReadUntil(node.door, node.screen, desc, 15000))
            << "node " << n + 1 << " showed no file list; its error output:\n"
            << rec::ReadFile(node.dir + "/err");
        // Looked for only in what arrived up to the description, so the list must have been sent
        // by then.
        EXPECT_NE(node.screen.find(first), std::string::npos) << "node " << n + 1;
    }
    // Every caller tags at once, then every caller leaves at once.
    for (auto& node : nodes) {
        // No further B goes between the Spaces: expected takes consecutive records, which relies
        // on each tag moving the bar one down. For n = 5 the keys are five B and three Spaces.
        std::string keys(static_cast<size_t>(node->skip), 'B'); // the bar down
        keys += std::string(static_cast<size_t>(node->tags), ' ');
        node->door.send(keys);
    }
    for (auto& node : nodes)
        node->screen += node->door.read_caller(200, 3000);
    for (auto& node : nodes)
        node->door.send("q");
    for (int n = 0; n < kDoors; n++) {
        Node& node = *nodes[static_cast<size_t>(n)];
        EXPECT_EQ(node.door.wait(10000), 0) << "node " << n + 1;
        const std::string err = rec::ReadFile(node.dir + "/err");
        EXPECT_EQ(err.find("introuvable"), std::string::npos)
            << "node " << n + 1 << " missed the configuration:\n"
            << err;
        const std::string list = rec::ReadFile(node.dir + "/taglist.ra");
        // Ends the test on a wrong length, as the loop below cuts both strings at the same
        // offsets. For n = 8 it is four records, the old tag and three new ones, 200 bytes.
        ASSERT_EQ(list.size(), node.expected.size()) << "node " << n + 1;
        for (size_t r = 0; r * rec::kTagSize < list.size(); r++) {
            const rec::TagFields got = rec::ParseTagRec(list.substr(r * rec::kTagSize, 50));
            const rec::TagFields want =
                rec::ParseTagRec(node.expected.substr(r * rec::kTagSize, 50));
            EXPECT_EQ(got.name, want.name) << "node " << n + 1 << " record " << r;
            EXPECT_EQ(got.area, want.area) << "node " << n + 1 << " record " << r;
            EXPECT_EQ(got.recno, want.recno) << "node " << n + 1 << " record " << r;
            EXPECT_EQ(got.str2, want.str2) << "node " << n + 1 << " record " << r;
            EXPECT_EQ(got.attr, want.attr) << "node " << n + 1 << " record " << r;
            EXPECT_EQ(got.size, want.size) << "node " << n + 1 << " record " << r;
            EXPECT_EQ(got.date, want.date) << "node " << n + 1 << " record " << r;
            EXPECT_EQ(got.v168, want.v168) << "node " << n + 1 << " record " << r;
        }
        // The fields come first so that a difference is named; this also catches bytes that none
        // of them covers.
        EXPECT_TRUE(list == node.expected) << "node " << n + 1 << ": bytes differ";
    }
}

} // namespace
