// The real door as sysops set it up: the operator's keys, a local call on
// standard input and output, errors the operator can read, idle callers.
#include <cstring>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

namespace {

bool StillRuns(const DoorProcess& d) {
    int st = 0;
    return waitpid(d.pid, &st, WNOHANG) == 0;
}

// Reads the caller's side until `text` has come (or 15 s passed).
bool UntilShown(DoorProcess& d, const std::string& text) {
    std::string got;
    for (int i = 0; i < 150 && got.find(text) == std::string::npos; i++)
        got += d.read_caller(100, 100);
    return got.find(text) != std::string::npos;
}

} // namespace

TEST(Setup, OnlyTheOperatorsEscKeyEndsTheVisit) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(d.start());
    std::string c, o;
    d.read_both(c, o);
    // Alt+x and a Ctrl+Up the door has no use for.
    for (const char* keys : {"\x1bx", "\x1b[1;5A", "\x1b[99~"}) {
        ASSERT_EQ(write(d.op.master, keys, std::strlen(keys)),
                  static_cast<ssize_t>(std::strlen(keys)));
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
        d.env["QRIX_IDLE_SECONDS"] = "2";
        ASSERT_TRUE(d.start());
        // The file list first: a key sent before the line is opened would be
        // purged with the stale input.
        ASSERT_TRUE(UntilShown(d, "FILE0005.ZIP"));
        d.send(" ");
        d.read_caller(100, 3000);
        if (in_tag_list) d.send("E");
        EXPECT_EQ(d.wait(10000), 0) << (in_tag_list ? "tag list" : "file list");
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
    EXPECT_EQ(d.wait(10000), 0);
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

// An operator's terminal of 80x24: the status line (how to quit) keeps the
// terminal's last row, and the row above says what is not shown.
TEST(Setup, SmallOperatorTerminalGetsANotice) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    struct winsize ws {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    ASSERT_EQ(ioctl(d.op.master, TIOCSWINSZ, &ws), 0);
    ASSERT_TRUE(d.start());
    std::string c, o;
    d.read_both(c, o);
    VtermScreen op(24, 80);
    op.feed_utf8(o);
    EXPECT_EQ(op.row_text(23).find(
                  "qrix: this terminal is 80x24, the door needs 80x25: lines 23-24 not shown"),
              0u)
        << op.row_text(23);
    EXPECT_NE(op.row_text(24).find("Test Caller of Pty Town (38400 bps) - Area #1"),
              std::string::npos)
        << op.row_text(24);
    EXPECT_NE(op.row_text(3).find("FILE0001.ZIP"), std::string::npos);
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
}

// A port that cannot be opened, with the operator's terminal up: after the
// door's screen is gone, one plain line names the device and the reason.
TEST(Setup, PortFailureIsReadableAfterTheScreen) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kNone, false);
    d.env["QRIX_PORT1"] = "/nonexistent/ttyQ";
    ASSERT_TRUE(d.start());
    std::string o = d.read_operator(300, 5000);
    EXPECT_EQ(d.wait(5000), 0);
    o += d.read_operator(100, 1000);
    const std::string want = "qrix: port 1: /nonexistent/ttyQ: No such file or directory\n";
    ASSERT_NE(o.find(want), std::string::npos) << o;
    // It comes after the screen's last drawing.
    EXPECT_EQ(o.find("\x1b", o.find(want)), std::string::npos);
}

// The file database missing, with the operator's terminal up: the door's
// own text on the screen, then the path and the reason in a plain line.
TEST(Setup, MissingFileDatabaseNamesThePath) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_EQ(unlink(b.bbs.HdrPath(1).c_str()), 0);
    ASSERT_TRUE(d.start());
    std::string c, o;
    d.read_both(c, o);
    EXPECT_EQ(d.wait(5000), 0);
    o += d.read_operator(100, 1000);
    const std::string want =
        "qrix: file database " + b.bbs.filesdir + "/hdr/fdb1.hdr: No such file or directory\n";
    EXPECT_NE(o.find(want), std::string::npos) << o;
}

// RA longer than the 70 characters of DOS: the door starts all the same.
TEST(Setup, LongRaIsUsed) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    const std::string link = b.bbs.root / (std::string(90, 'r') + "-home");
    ASSERT_EQ(symlink(b.bbs.bbsdir.c_str(), link.c_str()), 0);
    d.env["RA"] = link;
    ASSERT_TRUE(d.start());
    VtermScreen caller;
    caller.feed(d.read_caller());
    EXPECT_NE(caller.row_text(3).find("FILE0001.ZIP"), std::string::npos) << caller.row_text(3);
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
}

// -h and --help are the syntax request, as /? is.
TEST(Setup, HelpOptionsShowTheSyntax) {
    for (const char* opt : {"-h", "--help", "/?"}) {
        rec::TempDir t;
        DoorProcess d;
        d.line = LineKind::kNone;
        d.operator_console = false;
        d.args = {opt};
        d.cwd = t.path();
        d.stderr_path = t / "err";
        ASSERT_TRUE(d.start());
        EXPECT_EQ(d.wait(5000), 0);
        EXPECT_EQ(rec::ReadFile(t / "err").rfind("\nSyntax: QRIX.EXE *P *X *M", 0), 0u) << opt;
    }
}
