// The real door with a caller on a pty or a socket and the operator's
// terminal on a second pty: both screens, rendered by independent
// emulators, are equal cell for cell after start-up and after each key.
#include "tests/e2e/e2e_common.h"

namespace {

// What the door sent since the last look, fed to the caller's screen and to
// the operator's; the bytes are returned too.
struct Sent {
    std::string caller, op;
};
template <class CallerScreen>
Sent ReadBoth(DoorProcess& d, CallerScreen& caller, VtermScreen& local) {
    Sent s;
    d.read_both(s.caller, s.op);
    caller.feed(s.caller);
    local.feed_utf8(s.op);
    return s;
}

const std::string kArt = "\x1b[2J\x1b[1;33;44m QRIX test start screen \x1b[0m\r\n"
                         "\x1b[32mgreen line\x1b[0m\r\n"
                         "\x1b[5;10H\x1b[1;31mat 5,10\x1b[0m\r\n";

template <class CallerScreen> void RunMirror(LineKind line, bool avatar) {
    E2eBbs b(30, kArt);
    DoorProcess d;
    b.setup(d, line, avatar);
    ASSERT_TRUE(d.start());
    CallerScreen caller;
    VtermScreen local;
    const Sent first = ReadBoth(d, caller, local);
    ASSERT_FALSE(first.caller.empty()) << "nothing reached the caller";
    ASSERT_FALSE(first.op.empty()) << "nothing reached the operator's terminal";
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
        ReadBoth(d, caller, local);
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

} // namespace

TEST(Mirror, AnsiCallerOnPty) {
    RunMirror<VtermScreen>(LineKind::kDevice, false);
}
TEST(Mirror, AvatarCallerOnPty) {
    RunMirror<AvatarScreen>(LineKind::kDevice, true);
}
TEST(Mirror, AnsiCallerOnSocket) {
    RunMirror<VtermScreen>(LineKind::kSocket, false);
}

// The operator's terminal is attached and nobody is at it: the caller's own
// key answers the start screen's pause, and that key is not a key of the
// browser (a Space would tag the first file).
TEST(Mirror, TheCallerAnswersTheStartScreensPause) {
    std::string art;
    for (int i = 1; i <= 30; i++)
        art += "\x1b[3" + std::to_string(i % 8) + "mart line " + std::to_string(i) + "\r\n";
    E2eBbs b(10, art);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(d.start());
    VtermScreen caller, local;
    ReadBoth(d, caller, local);
    ASSERT_NE(local.row_text(25).find("[Pause - Any Key Or (Esc) To Quit]"), std::string::npos)
        << local.row_text(25);
    EXPECT_EQ(caller.row_text(3).find("FILE0001.ZIP"), std::string::npos) << "no list yet";
    d.send(" ");
    ReadBoth(d, caller, local);
    EXPECT_NE(caller.row_text(3).find("FILE0001.ZIP"), std::string::npos) << caller.row_text(3);
    EXPECT_EQ(DiffRows(caller, local, 1, 24), "") << "after the start screen";
    EXPECT_EQ(caller.cell(15, 2).ch, ' ') << "the Space tagged nothing";
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
    EXPECT_EQ(rec::ReadFile(b.bbs.TagListPath()).size(), 0u) << "no tag";
}

// The caller's q at the pause skips the rest of the picture.
TEST(Mirror, TheCallersQAtThePauseSkipsThePicture) {
    std::string art;
    for (int i = 1; i <= 30; i++)
        art += "art line " + std::to_string(i) + "\r\n";
    art += "NOT SHOWN\r\n";
    E2eBbs b(10, art);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, true);
    ASSERT_TRUE(d.start());
    std::string c, o;
    d.read_both(c, o);
    d.send("q");
    std::string c2, o2;
    d.read_both(c2, o2);
    c += c2;
    EXPECT_EQ(c.find("NOT SHOWN"), std::string::npos);
    EXPECT_EQ(c.find("art line 25"), std::string::npos);
    EXPECT_NE(c.find("FILE0001.ZIP"), std::string::npos) << "the list follows";
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
}

// Names and descriptions holding every control byte, a caller's name with
// line ends and ESC, and a start screen that erases lines, uses tabs and a
// bottom bar on line 25: the real door's two screens stay equal.
template <class CallerScreen> void RunHostileMirror(bool avatar) {
    const std::string E = "\x1b[";
    std::string art =
        E + "2J" + E + "H" + E + "1;33;44m QRIX" + E + "K" + E + "0m\r\nName\tSize\r\n";
    for (int r = 3; r <= 22; r++)
        art += E + "4" + std::to_string(r % 8) + "m" + std::to_string(r) + "\t\xb1" + E + "K" + E +
               "0m\r\n";
    art += E + "25;1H" + E + "1;37;41m bottom bar " + E + "K" + E + "0m";
    E2eBbs b(12, art);
    std::string ctl;
    for (int i = 1; i < 0x20; i++)
        ctl += static_cast<char>(i);
    ctl += '\x7f';
    for (int i = 0; i < 8; i++) {
        b.files[static_cast<size_t>(i)].hdr.name =
            "F" + ctl.substr(static_cast<size_t>(4 * i), 4) + "A.ZIP";
        b.files[static_cast<size_t>(i)].desc = "bytes <" + ctl + "> end\r\n\x1b[2J\x0b\x0bdown\r\n";
    }
    b.bbs.AddArea(1, b.files);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, avatar);
    b.bbs.WriteExitInfo(38400, "Joe\nBloggs\r\x1b[2J", "Town\x0b\x07", avatar ? 2 : 0, 1);
    ASSERT_TRUE(d.start());
    CallerScreen caller;
    VtermScreen local;
    ReadBoth(d, caller, local);
    EXPECT_EQ(DiffRows(caller, local, 1, 24), "") << "after start-up";
    EXPECT_NE(local.row_text(25).find("Joe Bloggs  [2J of Town   (38400 bps) - Area #1"),
              std::string::npos)
        << local.row_text(25);
    for (const char* k : {" ", "2", " ", "2", "2", "E", " ", "q", "6", "8"}) {
        d.send(k);
        ReadBoth(d, caller, local);
        EXPECT_EQ(DiffRows(caller, local, 1, 24), "") << "after key '" << k << "'";
    }
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
}

TEST(Mirror, HostileDataAnsi) {
    RunHostileMirror<VtermScreen>(false);
}
TEST(Mirror, HostileDataAvatar) {
    RunHostileMirror<AvatarScreen>(true);
}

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
