// The real door listening for a telnet caller, as `make demo-telnet` runs
// it: the operator's screen says what it waits for, the operator's Esc ends
// the wait, the operator's other keys are dropped, and a scripted telnet
// caller whose terminal shows UTF-8 gets it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

namespace {

int Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    return -1;
}

// The door of `make demo-telnet`: a remote ANSI caller's drop file, the
// listener on a free loopback port, QRIX_CHARSET=auto, the operator's pty.
struct ListeningDoor {
    E2eBbs b{5, "\x1b[1;1H\xdb START SCREEN"};
    DoorProcess d;
    int port = FreeLoopbackPort();
    std::string address = "127.0.0.1:" + std::to_string(port);

    ListeningDoor() {
        b.setup(d, LineKind::kNone, false);
        d.env["QRIX_PORT1"] = "telnet:" + address;
        d.env["QRIX_TELNET_WAIT"] = "120";
        d.env["QRIX_CHARSET"] = "auto";
        d.stderr_path = b.bbs.root / "err";
    }
    // Reads the operator's terminal until its screen shows `text` (15 s at
    // most); the screen as it then is.
    bool OperatorShows(VtermScreen& op, std::string& seen, const std::string& text) {
        for (int i = 0; i < 150; i++) {
            seen += d.read_operator(50, 100);
            op.feed_utf8(seen);
            for (int r = 1; r <= 25; r++)
                if (op.row_text(r).find(text) != std::string::npos) return true;
        }
        return false;
    }
};

} // namespace

// While the door waits, the operator reads the address, the time left and
// the way out; Esc ends the door as a wait without a caller does: exit code
// 0, the port closed, no tag list, the operator told.
TEST(TelnetWait, OperatorSeesTheWaitAndEscEndsIt) {
    ListeningDoor l;
    ASSERT_TRUE(l.d.start());
    VtermScreen op;
    std::string seen;
    ASSERT_TRUE(l.OperatorShows(op, seen, "Waiting for a telnet caller on " + l.address + " - "))
        << op.row_text(12);
    EXPECT_NE(op.row_text(12).find(" left. Esc: no caller."), std::string::npos) << op.row_text(12);
    const std::string row = op.row_text(12);
    EXPECT_TRUE(row.find(" - 2:00 left.") != std::string::npos ||
                row.find(" - 1:5") != std::string::npos)
        << "the time left: " << row;
    // Other keys do not end it.
    ASSERT_EQ(write(l.d.op.master, "qQ\x03", 3), 3);
    l.d.read_operator(300, 300);
    int st = 0;
    ASSERT_EQ(waitpid(l.d.pid, &st, WNOHANG), 0) << "the door ended on a key that is not Esc";
    ASSERT_EQ(write(l.d.op.master, "\x1b", 1), 1);
    // The operator's terminal, read until the door has said why it ended
    // (waiting for the door's end would drain it unread).
    const std::string note =
        "qrix: port 1: no caller on " + l.address + ": the operator pressed Esc\n";
    for (int i = 0; i < 100 && seen.find(note) == std::string::npos; i++)
        seen += l.d.read_operator(50, 100);
    EXPECT_NE(seen.find(note), std::string::npos) << seen;
    EXPECT_EQ(l.d.wait(5000), 0);
    EXPECT_EQ(Connect(l.port), -1) << "the port still listens";
    EXPECT_EQ(rec::ReadFile(l.b.bbs.TagListPath()), "");
}

// Keys the operator typed while the door waited are gone when the caller
// comes: the visit starts at the first file. The caller's terminal answers
// the UTF-8 question and gets the start screen in UTF-8.
TEST(TelnetWait, KeysTypedWhileWaitingAreDroppedAndTheCallerGetsUtf8) {
    ListeningDoor l;
    ASSERT_TRUE(l.d.start());
    VtermScreen op;
    std::string seen;
    ASSERT_TRUE(l.OperatorShows(op, seen, "Waiting for a telnet caller on " + l.address));
    // The operator's P and End would move the bar down and to the last file.
    ASSERT_EQ(write(l.d.op.master, "PP\x1b[F", 5), 5);
    l.d.read_operator(300, 300);
    int fd = Connect(l.port);
    ASSERT_GE(fd, 0);
    // A telnet caller that agrees to everything and whose cursor stands on
    // column 2 after one UTF-8 letter.
    std::string got;
    bool answered = false;
    for (int i = 0; i < 150 && got.find("FILE0005.ZIP") == std::string::npos; i++) {
        ReadSome(fd, got, 100);
        if (!answered && got.find("\x1b[6n") != std::string::npos) {
            ASSERT_EQ(write(fd, "\x1b[1;2R", 6), 6);
            answered = true;
        }
    }
    ASSERT_TRUE(answered) << "the door did not ask the caller's terminal";
    EXPECT_NE(got.find("\xe2\x96\x88 START SCREEN"), std::string::npos)
        << "the start screen's block did not go out in UTF-8";
    ASSERT_NE(got.find("FILE0005.ZIP"), std::string::npos);
    // Space tags the file under the bar, then the caller leaves.
    ASSERT_EQ(write(fd, " ", 1), 1);
    ReadSome(fd, got, 300);
    ASSERT_EQ(write(fd, "Q", 1), 1);
    EXPECT_EQ(l.d.wait(5000), 0);
    close(fd);
    const std::string list = rec::ReadFile(l.b.bbs.TagListPath());
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(rec::ParseTagRec(list).name, "FILE0001.ZIP");
}
