// The real door when someone goes away without hanging up: a caller whose
// terminal stops reading (keys queued, a window that fills, a half-closed
// connection), and an operator's terminal closed in the middle of a visit.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

namespace {

// Reads the caller's side until `text` has come (or 15 s passed).
bool UntilShown(DoorProcess& d, const std::string& text) {
    std::string got;
    for (int i = 0; i < 150 && got.find(text) == std::string::npos; i++)
        got += d.read_caller(100, 100);
    return got.find(text) != std::string::npos;
}

// Writes copies of `keys` to fd without waiting until the line takes no
// more or `max` bytes went; how many went.
size_t SendWhileTaken(int fd, const std::string& keys, size_t max) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    size_t sent = 0;
    while (sent < max) {
        const ssize_t n = write(fd, keys.data(), keys.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    fcntl(fd, F_SETFL, flags);
    return sent;
}

// The read and write system calls the door has made so far
// (/proc/<pid>/io), or -1 when they cannot be read.
long long IoCalls(pid_t pid) {
    const std::string io = rec::ReadFile("/proc/" + std::to_string(pid) + "/io");
    const size_t r = io.find("syscr: "), w = io.find("syscw: ");
    if (r == std::string::npos || w == std::string::npos) return -1;
    return std::atoll(io.c_str() + r + 7) + std::atoll(io.c_str() + w + 7);
}

enum class Then {
    kNothing,    // the caller just stops reading
    kHalfClose,  // and closes its sending side
    kOperatorEsc // and the operator presses Esc
};

struct StopsReading {
    const char* name;
    LineKind line;
    int tcp_buffer; // a loopback TCP connection with buffers this small
    bool idle;      // QRIX_IDLE_SECONDS=2
    Then then;
};

const StopsReading kStopsReading[] = {
    {"PtyIdleLimit", LineKind::kDevice, 0, true, Then::kNothing},
    {"StdioIdleLimit", LineKind::kStdio, 0, true, Then::kNothing},
    {"SocketIdleLimit", LineKind::kSocket, 0, true, Then::kNothing},
    {"TcpFullWindowIdleLimit", LineKind::kSocket, 4096, true, Then::kNothing},
    {"TcpFullWindowHalfClosed", LineKind::kSocket, 4096, true, Then::kHalfClose},
    {"PtyOperatorsEsc", LineKind::kDevice, 0, false, Then::kOperatorEsc},
    {"TcpOperatorsEsc", LineKind::kSocket, 4096, false, Then::kOperatorEsc},
};

void PrintTo(const StopsReading& c, std::ostream* os) {
    *os << c.name;
}

class CallerStopsReading : public testing::TestWithParam<StopsReading> {};

// The caller tags a file, then queues far more page keys than the line can
// carry the screens of, and reads nothing more. No byte moves on the line:
// the visit ends as after a hang-up, with the tag written; with the idle
// limit after that limit, and without it at once on the operator's Esc. The
// door does not wait out each queued key.
TEST_P(CallerStopsReading, VisitEndsWithTheTagsWritten) {
    const StopsReading& c = GetParam();
    E2eBbs b(200);
    DoorProcess d;
    b.setup(d, c.line, false);
    d.tcp_buffer = c.tcp_buffer;
    if (c.idle) d.env["QRIX_IDLE_SECONDS"] = "2";
    ASSERT_TRUE(d.start());
    ASSERT_TRUE(UntilShown(d, "FILE0005.ZIP"));
    d.send(" ");
    d.read_caller(300, 3000);
    d.read_operator(50, 500);
    // PgDn, PgUp, End, Home: each a whole list and pane.
    const size_t queued = SendWhileTaken(d.caller_fd(), "64\x1b[F\x1b[H", 64 * 1024);
    ASSERT_GT(queued, 200u);
    if (c.then == Then::kHalfClose) {
        ASSERT_EQ(shutdown(d.caller_fd(), SHUT_WR), 0);
    }
    if (c.then == Then::kOperatorEsc) {
        // The door draws until the line takes no more; the operator's
        // terminal is read meanwhile, as a terminal does.
        d.read_operator(1500, 1500);
        ASSERT_EQ(write(d.op.master, "\x1b", 1), 1);
    }
    EXPECT_EQ(d.wait(c.idle ? 20000 : 8000, /*read_caller=*/false), 0)
        << "the door still held the line";
    const std::string list = rec::ReadFile(b.bbs.TagListPath());
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(rec::ParseTagRec(list).name, "FILE0001.ZIP");
}

INSTANTIATE_TEST_SUITE_P(Lines, CallerStopsReading, testing::ValuesIn(kStopsReading),
                         [](const testing::TestParamInfo<StopsReading>& i) {
                             return std::string(i.param.name);
                         });

// The operator's terminal (QRIX_CONSOLE) is closed in the middle of the
// visit: the caller carries on, and while nobody types the door reads and
// writes nothing, neither on the terminal that is gone nor anywhere else.
TEST(OperatorTerminal, ClosedMidVisitCostsNothing) {
    E2eBbs b(25);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(d.start());
    std::string caller, op;
    d.read_both(caller, op);
    ASSERT_NE(caller.find("FILE0005.ZIP"), std::string::npos);
    ASSERT_NE(op.find("FILE0005"), std::string::npos);
    d.op.close_master();

    d.send(" ");
    VtermScreen screen;
    screen.feed(caller);
    screen.feed(d.read_caller(300, 3000));
    EXPECT_EQ(screen.cell(15, 2).ch, 251) << "no tag mark for the caller: " << screen.row_text(3);

    const long long before = IoCalls(d.pid);
    ASSERT_GE(before, 0);
    d.read_caller(1000, 1000); // nobody types
    const long long after = IoCalls(d.pid);
    EXPECT_LT(after - before, 10) << "reads and writes while nobody typed";

    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
    const std::string list = rec::ReadFile(b.bbs.TagListPath());
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(rec::ParseTagRec(list).name, "FILE0001.ZIP");
}

} // namespace
