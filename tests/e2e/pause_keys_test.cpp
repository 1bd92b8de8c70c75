// The real door at the start screen's pause, with the operator's terminal
// attached and nobody at it: the caller's bytes answer the pause as the
// browser reads keys. A cursor key in application mode, sent whole or cut at
// any byte, is one answer and nothing of it reaches the list; a terminal's
// late cursor position report, however cut, answers nothing; the idle limit
// ends the visit there with the tag list untouched.
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

namespace {

// A start screen long enough for one pause.
std::string Art() {
    std::string a;
    for (int i = 1; i <= 30; i++)
        a += "\x1b[3" + std::to_string(i % 8) + "mart line " + std::to_string(i) + "\r\n";
    return a;
}

struct PauseCase {
    const char* name;
    const char* bytes;
    bool answers;        // the bytes answer the pause (else a Space does, after)
    const char* charset; // QRIX_CHARSET
};

const PauseCase kCases[] = {
    {"Ss3Down", "\x1bOB", true, "cp437"},
    {"Ss3Right", "\x1bOC", true, "cp437"},
    // The terminal answers the probe after the door stopped waiting.
    {"LateReport", "\x1b[1;2R", false, "auto"},
};

struct Param {
    PauseCase c;
    size_t cut; // 0: sent whole
};

std::vector<Param> Params() {
    std::vector<Param> v;
    for (const PauseCase& c : kCases)
        for (size_t cut = 0; cut < std::strlen(c.bytes); cut++)
            v.push_back({c, cut});
    return v;
}

void PrintTo(const Param& p, std::ostream* os) {
    *os << p.c.name << " cut at " << p.cut;
}

struct Screens {
    VtermScreen caller, local;
    std::string all; // everything the caller received
    void read(DoorProcess& d, int quiet_ms = 300) {
        std::string c, o;
        d.read_both(c, o, quiet_ms);
        all += c;
        caller.feed(c);
        local.feed_utf8(o);
    }
    bool paused() const { return local.row_text(25).find("[Pause") != std::string::npos; }
};

// Reads until the operator's screen shows the pause (or 10 s passed).
bool UntilPause(DoorProcess& d, Screens& s) {
    for (int i = 0; i < 100 && !s.paused(); i++)
        s.read(d, 100);
    return s.paused();
}

class PauseKeys : public testing::TestWithParam<Param> {};

TEST_P(PauseKeys, OneAnswerOrNoneWhereverCut) {
    const PauseCase& c = GetParam().c;
    const size_t cut = GetParam().cut;
    E2eBbs b(20, Art());
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    d.env["QRIX_CHARSET"] = c.charset;
    ASSERT_TRUE(d.start());
    Screens s;
    ASSERT_TRUE(UntilPause(d, s)) << s.local.row_text(25);
    const std::string seq = c.bytes;
    if (cut == 0) {
        d.send(seq);
    } else {
        d.send(seq.substr(0, cut));
        usleep(60 * 1000);
        d.send(seq.substr(cut));
    }
    s.read(d);
    if (!c.answers) {
        EXPECT_TRUE(s.paused()) << "the bytes answered the pause";
        EXPECT_EQ(s.all.find("FILE0001.ZIP"), std::string::npos) << "the list came";
        d.send(" ");
        s.read(d);
    }
    EXPECT_FALSE(s.paused());
    // The list, its bar where it starts: no byte of the answer moved it.
    EXPECT_EQ(BarName(s.caller), "FILE0001.ZIP") << s.caller.row_text(3);
    d.send("2");
    s.read(d);
    EXPECT_EQ(BarName(s.caller), "FILE0002.ZIP");
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
    EXPECT_EQ(rec::ReadFile(b.bbs.TagListPath()).size(), 0u) << "nothing tagged";
}

INSTANTIATE_TEST_SUITE_P(Caller, PauseKeys, testing::ValuesIn(Params()),
                         [](const testing::TestParamInfo<Param>& i) {
                             return std::string(i.param.c.name) + "Cut" +
                                    std::to_string(i.param.cut);
                         });

// Nobody answers the pause: with QRIX_IDLE_SECONDS the visit ends there as
// in the list, and since nothing was browsed the tag list is not rewritten.
TEST(PauseIdle, TheVisitEndsAndTheTagListStaysAsItWas) {
    E2eBbs b(20, Art());
    const rec::HdrRec h = b.bbs.area(1)[3];
    b.bbs.WriteTagList({rec::TagRecFrom(h.name, h, 1, 3)});
    const std::string before = rec::ReadFile(b.bbs.TagListPath());
    struct stat st0 {};
    ASSERT_EQ(stat(b.bbs.TagListPath().c_str(), &st0), 0);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    d.env["QRIX_IDLE_SECONDS"] = "2";
    ASSERT_TRUE(d.start());
    Screens s;
    ASSERT_TRUE(UntilPause(d, s));
    EXPECT_EQ(d.wait(15000), 0) << "the door still waits at the pause";
    s.read(d, 100);
    EXPECT_EQ(s.all.find("FILE0001.ZIP"), std::string::npos) << "the list was shown";
    EXPECT_EQ(rec::ReadFile(b.bbs.TagListPath()), before);
    struct stat st1 {};
    ASSERT_EQ(stat(b.bbs.TagListPath().c_str(), &st1), 0);
    EXPECT_EQ(st1.st_ino, st0.st_ino) << "the tag list was rewritten";
}

} // namespace
