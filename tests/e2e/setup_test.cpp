// The real door as sysops set it up: the operator's keys, a local call on
// standard input and output, errors the operator can read, idle callers.
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

namespace {

bool StillRuns(const DoorProcess& d) {
    int st = 0;
    return waitpid(d.pid, &st, WNOHANG) == 0;
}

}  // namespace

TEST(Setup, OnlyTheOperatorsEscKeyEndsTheVisit) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(d.start());
    std::string c, o;
    d.read_both(c, o);
    // Alt+x and a Ctrl+Up the door has no use for.
    for (const char* keys : {"\x1bx", "\x1b[1;5A", "\x1b[99~"}) {
        ASSERT_EQ(write(d.op.master, keys, std::strlen(keys)), static_cast<ssize_t>(std::strlen(keys)));
        d.read_both(c, o);
        ASSERT_TRUE(StillRuns(d)) << "the door ended after " << testing::PrintToString(keys);
    }
    ASSERT_EQ(write(d.op.master, "\x1b", 1), 1);
    EXPECT_EQ(d.wait(5000), 0);
}

// A caller who walks away: after QRIX_IDLE_SECONDS without a key the visit
// ends as if Q had been pressed, from the file list or the tag list.
TEST(Setup, IdleCallerIsLetGoWithTheTagsWritten) {
    for (bool in_tag_list : {false, true}) {
        E2eBbs b(5);
        DoorProcess d;
        b.setup(d, LineKind::kDevice, false);
        d.env["QRIX_IDLE_SECONDS"] = "1";
        ASSERT_TRUE(d.start());
        d.read_caller(100, 3000);
        d.send(" ");
        d.read_caller(100, 3000);
        if (in_tag_list) d.send("E");
        EXPECT_EQ(d.wait(6000), 0) << (in_tag_list ? "tag list" : "file list");
        std::string list = rec::ReadFile(b.bbs.TagListPath());
        ASSERT_EQ(list.size(), 50u);
        EXPECT_EQ(rec::ParseTagRec(list).name, "FILE0001.ZIP");
    }
}

// A telnet caller who connects and says nothing, and no setting: still
// there after a while; with the setting, let go.
TEST(Setup, SilentSocketCallerIsLetGo) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kSocket, false);
    d.operator_console = false;
    d.env["QRIX_IDLE_SECONDS"] = "2";
    ASSERT_TRUE(d.start());
    d.read_caller(1000, 1500);
    EXPECT_TRUE(StillRuns(d)) << "let go before the time";
    EXPECT_EQ(d.wait(6000), 0);
}

TEST(Setup, WithoutTheIdleSettingTheDoorWaits) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kSocket, false);
    d.operator_console = false;
    ASSERT_TRUE(d.start());
    d.read_caller(2500, 2500);
    EXPECT_TRUE(StillRuns(d));
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
}

// QRIX_PORT1=stdio and the call turns out local (baud 0, or no drop file):
// standard input and output, a terminal, are the operator's, in local mode.
TEST(Setup, LocalCallOnStandardIoRunsLocalModeThere) {
    for (bool drop_file : {true, false}) {
        E2eBbs b(5);
        DoorProcess d;
        b.setup(d, LineKind::kStdio, false, 0);
        d.operator_console = false;
        if (!drop_file) unlink((b.bbs.nodedir + "/exitinfo.bbs").c_str());
        d.stderr_path = b.bbs.root / "err";
        ASSERT_TRUE(d.start());
        VtermScreen term;
        term.feed_utf8(d.read_caller(300, 5000));
        const char* what = drop_file ? "baud 0" : "no drop file";
        EXPECT_NE(term.row_text(25).find("Local Mode. <Esc> to quit"), std::string::npos)
            << what << ": " << term.row_text(25);
        EXPECT_NE(term.row_text(3).find("FILE0001.ZIP"), std::string::npos) << what;
        d.send(" ");
        d.read_caller(200, 2000);
        d.send("\x1b");
        EXPECT_EQ(d.wait(5000), 0) << what;
        EXPECT_EQ(rec::ReadFile(b.bbs.root / "err").find("needs the operator's terminal"),
                  std::string::npos)
            << what;
        std::string list = rec::ReadFile(b.bbs.TagListPath());
        ASSERT_EQ(list.size(), 50u) << what;
        EXPECT_EQ(rec::ParseTagRec(list).name, "FILE0001.ZIP");
    }
}
