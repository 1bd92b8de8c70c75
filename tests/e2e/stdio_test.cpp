// The door started as EleBBS starts it on Linux: fork and exec without a
// shell, standard input and output on the caller's pty (QRIX_PORT1=stdio),
// no local console, port 1 from the *P macro.
#include <termios.h>

#include "tests/e2e/e2e_common.h"

TEST(Stdio, CallerAsEleBbsHandsItOver) {
    E2eBbs b(12);
    DoorProcess d;
    b.setup(d, LineKind::kStdio, false);
    d.operator_console = false;
    ASSERT_TRUE(CookedPty(d.caller));
    struct termios before;
    ASSERT_EQ(tcgetattr(d.caller.slave, &before), 0);
    ASSERT_TRUE(d.start());

    VtermScreen caller;
    caller.feed(d.read_caller());
    EXPECT_NE(caller.row_text(3).find("FILE0001.ZIP"), std::string::npos) << caller.row_text(3);
    struct termios during;
    ASSERT_EQ(tcgetattr(d.caller.slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));

    // Ctrl-C from the caller is a key like any other.
    d.send("\x03");
    d.send(" ");
    caller.feed(d.read_caller());
    d.send(" ");
    caller.feed(d.read_caller());
    EXPECT_EQ(caller.cell(15, 2).ch, 251) << caller.row_text(3);
    EXPECT_EQ(caller.cell(15, 3).ch, 251) << caller.row_text(4);
    d.send("q");
    EXPECT_EQ(d.wait(5000), 0);

    struct termios after;
    ASSERT_EQ(tcgetattr(d.caller.slave, &after), 0);
    EXPECT_TRUE(SameTermios(before, after));
    std::string list = rec::ReadFile(b.bbs.TagListPath());
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(rec::ParseTagRec(list.substr(0, 50)).name, "FILE0001.ZIP");
    EXPECT_EQ(rec::ParseTagRec(list.substr(50, 50)).name, "FILE0002.ZIP");
}

TEST(Stdio, HangUpWritesTheTags) {
    E2eBbs b(12);
    DoorProcess d;
    b.setup(d, LineKind::kStdio, false);
    d.operator_console = false;
    ASSERT_TRUE(CookedPty(d.caller));
    ASSERT_TRUE(d.start());
    d.read_caller();
    d.send(" ");
    d.read_caller();
    d.send(" ");
    d.read_caller();
    d.hang_up();
    EXPECT_EQ(d.wait(2000), 0);
    EXPECT_EQ(rec::ReadFile(b.bbs.TagListPath()).size(), 100u);
}
