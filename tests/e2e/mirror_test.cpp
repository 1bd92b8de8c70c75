// The real door with a caller on a pty or a socket and the operator's
// terminal on a second pty: both screens, rendered by independent
// emulators, are equal cell for cell after start-up and after each key.
#include "tests/e2e/e2e_common.h"

namespace {

const std::string kArt =
    "\x1b[2J\x1b[1;33;44m QRIX test start screen \x1b[0m\r\n"
    "\x1b[32mgreen line\x1b[0m\r\n"
    "\x1b[5;10H\x1b[1;31mat 5,10\x1b[0m\r\n";

template <class CallerScreen>
void RunMirror(LineKind line, bool avatar) {
    E2eBbs b(30, kArt);
    DoorProcess d;
    b.setup(d, line, avatar);
    ASSERT_TRUE(d.start());
    CallerScreen caller;
    VtermScreen local;
    std::string c, o;
    d.read_both(c, o);
    caller.feed(c);
    local.feed_utf8(o);
    ASSERT_FALSE(c.empty()) << "nothing reached the caller";
    ASSERT_FALSE(o.empty()) << "nothing reached the operator's terminal";
    EXPECT_EQ(DiffRows(caller, local, 1, 24), "") << "after start-up";
    EXPECT_NE(local.row_text(25).find("Test Caller of Pty Town (38400 bps) - Area #1"),
              std::string::npos)
        << local.row_text(25);
    EXPECT_NE(caller.row_text(3).find("FILE0001.ZIP"), std::string::npos) << caller.row_text(3);

    // Tag, move, page, tag, open the tag list, remove one, back to the
    // file list (quit in the tag list), quit.
    const char* keys[] = {" ", " ", "2", "6", "8", " ", "E", " ", "q", "Q"};
    for (const char* k : keys) {
        d.send(k);
        c.clear();
        o.clear();
        d.read_both(c, o);
        caller.feed(c);
        local.feed_utf8(o);
        if (std::string(k) == "Q") break;
        EXPECT_EQ(DiffRows(caller, local, 1, 24), "") << "after key '" << k << "'";
    }
    EXPECT_EQ(d.wait(5000), 0);
    std::string list = rec::ReadFile(b.bbs.TagListPath());
    // Three tagged, one removed in the tag list.
    ASSERT_EQ(list.size(), 100u);
    rec::TagFields t1 = rec::ParseTagRec(list.substr(0, 50));
    rec::TagFields t2 = rec::ParseTagRec(list.substr(50, 50));
    EXPECT_EQ(t1.area, 1);
    EXPECT_EQ(t2.area, 1);
    EXPECT_NE(t1.name, t2.name);
}

}  // namespace

TEST(Mirror, AnsiCallerOnPty) { RunMirror<VtermScreen>(LineKind::kDevice, false); }
TEST(Mirror, AvatarCallerOnPty) { RunMirror<AvatarScreen>(LineKind::kDevice, true); }
TEST(Mirror, AnsiCallerOnSocket) { RunMirror<VtermScreen>(LineKind::kSocket, false); }

TEST(Mirror, HangUpEndsTheDoor) {
    E2eBbs b(10);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(d.start());
    std::string c, o;
    d.read_both(c, o);
    d.send(" ");
    d.read_both(c, o);
    d.hang_up();
    EXPECT_EQ(d.wait(2000), 0);
    std::string list = rec::ReadFile(b.bbs.TagListPath());
    EXPECT_EQ(list.size(), 50u);
}
