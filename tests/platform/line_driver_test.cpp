// The real line driver through its interrupt 14h functions (and the Fsl_
// operations on top): socket lines with telnet, ptys as serial lines, the
// door's standard input and output (in a child process), the telnet
// listener on loopback, the transmit buffer and the bounded waits.
#include "platform/settings.h"
#include "platform/line_driver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "comm/fossil.h"
#include "door/globals.h"
#include "platform/line_backend.h"
#include "platform/stop.h"
#include "platform/telnet.h"
#include "tests/support/pty_caller.h"
#include "tests/support/records.h"
#include "tests/support/text.h"

using namespace telnet;

namespace {

// Function numbers for the first argument of Int14. The second carries the byte to send or the
// flow bits, and the third is the port counted from 0, so port 0 is configured by QRIX_PORT1.
constexpr uint8_t kInit = 0x04, kDeinit = 0x05, kStatus = 0x03, kPeek = 0x0C, kRecv = 0x02,
                  kSend = 0x0B, kFlush = 0x08, kPurge = 0x0A, kFlow = 0x0F;

// Reads from fd until `want` bytes came, the other side closed, or a
// generous bound passed (so that a failing test fails instead of hanging).
std::string ReadFor(int fd, size_t want, int bound_ms = 5000) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        // The short poll lets the loop look at its deadline again even when nothing comes.
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        // No more than the missing bytes are taken, so what follows them stays in the descriptor
        // for the next ReadFor.
        ssize_t r = read(fd, buf, std::min(sizeof buf, want - got.size()));
        if (r <= 0) break;
        got.append(buf, static_cast<size_t>(r));
    }
    return got;
}

void WriteAll(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t r = write(fd, s.data() + off, s.size() - off);
        // A write may take part of the data, hence the loop. A failed assertion leaves this helper
        // but not the test that called it.
        ASSERT_GT(r, 0) << std::strerror(errno);
        off += static_cast<size_t>(r);
    }
}

bool Carrier(FossilDriver& d, uint16_t dx = 0) {
    // Bit 0x80 of the status word is carrier detect. The same call also sends buffered output, so
    // asking for carrier is not free of side effects.
    return d.Int14(kStatus, 0, dx) & 0x80;
}

// Takes every byte waiting in the driver's receive side.
std::string Drain(FossilDriver& d) {
    std::string got;
    // Peek answers 0xFFFF when nothing waits. It has to come first, because receive on an empty
    // line waits for a byte.
    while (d.Int14(kPeek, 0, 0) != 0xFFFF) {
        uint16_t ax = d.Int14(kRecv, 0, 0);
        // A high byte of 0x80 is how receive reports a lost line; with a byte known to be waiting
        // it must be 0.
        EXPECT_EQ(ax >> 8, 0);
        got += static_cast<char>(ax & 0xFF);
    }
    return got;
}

class LineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StopFd(); // the stop pipe exists before any thread runs
        ClearStop();
        // Several tests write to a peer that has gone. With the signal ignored that is an error
        // return and does not kill the test process.
        signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        ClearStop();
        // Fsl_ calls go through this global pointer and PORT. The test's driver is already
        // destroyed here, so the pointer must not outlive it into the next test.
        SetFossil(nullptr);
        PORT = -1;
    }
};

// A driver on one end of a socket pair (fd:N), the test on the other.
class SocketLine : public LineTest {
  protected:
    void SetUp() override {
        LineTest::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        // The variable has to be in place before the driver opens the port.
        env = std::make_unique<rec::ScopedEnv>("QRIX_PORT1", "fd:" + std::to_string(sv[0]));
        d = MakeLineDriver();
        // 0x1954 is the signature of a port that was opened; a failed init answers something else.
        ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    }
    void TearDown() override {
        // The driver goes before the descriptors it works on. It does not close a socket handed
        // over as fd:N, so both ends are closed here.
        d.reset();
        for (int fd : sv)
            if (fd >= 0) close(fd);
        LineTest::TearDown();
    }
    void ClosePeer() {
        close(sv[1]);
        // Marks the end as closed, so that TearDown does not close a number that may belong to
        // something else by then.
        sv[1] = -1;
    }
    int sv[2] = {-1, -1};
    std::unique_ptr<rec::ScopedEnv> env;
    std::unique_ptr<FossilDriver> d;
};

TEST_F(SocketLine, FFhGoesOutDoubledAndTheRestUnchanged) {
    for (int b : {int{'A'}, 0xFF, int{'B'}, int{'\r'}, int{'\n'}, 0})
        EXPECT_EQ(d->Int14(kSend, static_cast<uint8_t>(b), 0), 1);
    // Send only puts bytes in the driver's buffer; Idle with a zero wait pushes them out without
    // delaying the test.
    d->Idle(-1, 0);
    // Six bytes went in and seven come out. The CR gets no NUL or LF added behind it.
    EXPECT_EQ(Hex(ReadFor(sv[1], 7)), Hex(B({'A', 0xFF, 0xFF, 'B', '\r', '\n', 0})));
}

TEST_F(SocketLine, NegotiationIsTakenOutAndAnsweredAtEverySplit) {
    // Of these 22 bytes, the DO and WILL commands and the block from SB to SE vanish, IAC IAC
    // becomes one FFh, and both CR NUL and CR LF become a single CR. That leaves the six bytes of
    // data.
    const std::string in = B({'h', kIAC, kDO, kOptEcho, 'i', kIAC, kIAC, '\r', 0,    kIAC,  kSB,
                              24,  0,    'x', kIAC,     kSE, '\r', '\n', '!',  kIAC, kWILL, 31});
    const std::string data = B({'h', 'i', 0xFF, '\r', '\r', '!'});
    // DO echo is agreed to with WILL echo, and the unknown option 31 is refused with DONT. The
    // block for option 24 gets no answer.
    const std::string answers = B({kIAC, kWILL, kOptEcho, kIAC, kDONT, 31});
    // Cuts 0 and 22 send the input in one piece. Those between fall inside commands, between IAC
    // and its pair, and between CR and what follows, so the driver must remember its place from
    // one read to the next.
    for (size_t cut = 0; cut <= in.size(); cut++) {
        // A new pair and a new driver for each cut, so that no half-read command or agreed option
        // is carried into the next one.
        int p[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, p), 0);
        rec::ScopedEnv port("QRIX_PORT1", "fd:" + std::to_string(p[0]));
        auto line = MakeLineDriver();
        ASSERT_EQ(line->Int14(kInit, 0, 0), 0x1954);
        WriteAll(p[1], in.substr(0, cut));
        std::string got = Drain(*line);
        // The first Drain has emptied the line, so the driver has already processed the first part
        // when the second arrives.
        WriteAll(p[1], in.substr(cut));
        got += Drain(*line);
        EXPECT_EQ(Hex(got), Hex(data)) << "cut at " << cut;
        line->Idle(-1, 0);
        EXPECT_EQ(Hex(ReadFor(p[1], answers.size())), Hex(answers)) << "cut at " << cut;
        line.reset();
        close(p[0]);
        close(p[1]);
    }
}

TEST_F(SocketLine, PeekLeavesTheByteAndReceiveTakesIt) {
    WriteAll(sv[1], "ab");
    EXPECT_EQ(d->Int14(kPeek, 0, 0), 'a');
    EXPECT_EQ(d->Int14(kPeek, 0, 0), 'a');
    EXPECT_EQ(d->Int14(kStatus, 0, 0) & 0x0100, 0x0100); // data ready
    EXPECT_EQ(d->Int14(kRecv, 0, 0), 'a');
    EXPECT_EQ(d->Int14(kRecv, 0, 0), 'b');
    EXPECT_EQ(d->Int14(kPeek, 0, 0), 0xFFFF);
    EXPECT_EQ(d->Int14(kStatus, 0, 0) & 0x0100, 0);
}

TEST_F(SocketLine, PurgeThrowsAwayWaitingInput) {
    WriteAll(sv[1], "stale bytes");
    // The peek draws the stale bytes from the socket into the driver's own buffer, so the purge
    // has to clear that too.
    d->Int14(kPeek, 0, 0);
    d->Int14(kPurge, 0, 0);
    EXPECT_EQ(d->Int14(kPeek, 0, 0), 0xFFFF);
    // A byte sent after the purge must still arrive: purging empties the line once and does not
    // close it to input.
    WriteAll(sv[1], "k");
    EXPECT_EQ(d->Int14(kRecv, 0, 0), 'k');
}

TEST_F(SocketLine, StatusReportsCarrierAndTransmitRoom) {
    uint16_t ax = d->Int14(kStatus, 0, 0);
    EXPECT_EQ(ax & 0x80, 0x80);
    EXPECT_EQ(ax & 0x08, 0x08);
    EXPECT_EQ(ax & 0x6000, 0x6000); // room, and empty
    // A peer that does not read: the buffer holds bytes, then fills.
    int small = 4096;
    // Small socket buffers make the line fill after few bytes, so that the driver's own buffer
    // fills soon after.
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Send answers 0 once the byte is not accepted, which is the end of this loop.
    while (d->Int14(kSend, 'x', 0) != 0) {
    }
    // 0x2000 means room for more and 0x4000 means nothing left to send. A full buffer has neither,
    // while a partly filled one would have the first alone.
    EXPECT_EQ(d->Int14(kStatus, 0, 0) & 0x6000, 0); // full
    // The peer reads everything: the status request sends the rest.
    for (int i = 0; i < 100 && (d->Int14(kStatus, 0, 0) & 0x4000) == 0; i++)
        ReadFor(sv[1], 1 << 20, 20);
    EXPECT_EQ(d->Int14(kStatus, 0, 0) & 0x6000, 0x6000);
}

// The start screen's pause polls carrier and the operator's keyboard only:
// what was sent before it must reach the caller all the same.
TEST_F(SocketLine, StatusRequestSendsWhatIsBuffered) {
    for (char c : std::string("page"))
        d->Int14(kSend, static_cast<uint8_t>(c), 0);
    // No Idle or flush comes between the sends and the read, so this status request has to be what
    // sends the four bytes.
    EXPECT_TRUE(Carrier(*d));
    EXPECT_EQ(ReadFor(sv[1], 4), "page");
}

TEST_F(SocketLine, PeerClosingIsCarrierLost) {
    WriteAll(sv[1], "z");
    ClosePeer();
    EXPECT_EQ(d->Int14(kRecv, 0, 0), 'z'); // what came before the hang-up is kept
    EXPECT_FALSE(Carrier(*d));
    // With the line gone, receive returns at once with 80h in the high byte and does not wait for
    // a key that cannot come.
    EXPECT_EQ(d->Int14(kRecv, 0, 0) & 0xFF00, 0x8000);
    EXPECT_EQ(d->Int14(kSend, 'x', 0), 1); // taken and dropped
    // Nobody can take output any more; the flush must return all the same.
    d->Int14(kFlush, 0, 0);
}

TEST_F(SocketLine, HangUpSeenWhileIdleWaiting) {
    ClosePeer();
    // The 5000 ms are an upper limit for the wait.
    d->Idle(-1, 5000); // wakes at once for the hang-up
    EXPECT_FALSE(Carrier(*d));
}

TEST_F(SocketLine, StopSignalReadsAsCarrierLost) {
    EXPECT_TRUE(Carrier(*d));
    RequestStop();
    EXPECT_FALSE(Carrier(*d));
    EXPECT_EQ(d->Int14(kRecv, 0, 0) & 0xFF00, 0x8000);
    EXPECT_EQ(d->Int14(kSend, 'x', 0), 1);
    // The stop is a state outside the driver and is not remembered by it: the peer is still
    // connected, so carrier comes back once the stop is cleared.
    ClearStop();
    EXPECT_TRUE(Carrier(*d));
}

TEST_F(SocketLine, ReceiveWaitsForAByte) {
    std::thread peer([&] {
        // The delay gives receive time to find the line empty and start waiting, so the byte
        // arrives during the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WriteAll(sv[1], "w");
    });
    EXPECT_EQ(d->Int14(kRecv, 0, 0), 'w');
    peer.join();
}

TEST_F(SocketLine, ReceiveWaitEndsWhenThePeerHangsUp) {
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // shutdown ends the connection but keeps the descriptor open, so sv[1] is unchanged and
        // TearDown closes it as usual.
        shutdown(sv[1], SHUT_RDWR);
    });
    EXPECT_EQ(d->Int14(kRecv, 0, 0) & 0xFF00, 0x8000);
    peer.join();
}

TEST_F(SocketLine, BufferedOutputLeavesInFewWrites) {
    const DriverCounters before = d->counters();
    std::string sent;
    for (int i = 0; i < 2000; i++) {
        const char c = static_cast<char>('a' + i % 26);
        ASSERT_EQ(d->Int14(kSend, static_cast<uint8_t>(c), 0), 1);
        sent += c;
    }
    d->Idle(-1, 0);
    const DriverCounters after = d->counters();
    EXPECT_EQ(ReadFor(sv[1], sent.size()), sent);
    EXPECT_EQ(after.bytes_out - before.bytes_out, 2000u);
    // The 2000 bytes stay in the driver's buffer and leave together. A driver writing byte by byte
    // would count 2000 writes here.
    EXPECT_LE(after.write_calls - before.write_calls, 2u);
    // The 2000 sends are the whole count, so Idle is not counted as a call.
    EXPECT_EQ(after.calls - before.calls, 2000u);
}

// The peer stops reading: the buffers fill, 0Bh answers "not accepted",
// and Fsl_Byte's retries go on until the peer closes.
TEST_F(SocketLine, RetriesOnAStuckPeerEndWhenThePeerCloses) {
    int small = 4096;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    int refused = 0;
    // The bound turns a driver that never refuses a byte into a failure below instead of an
    // endless loop.
    for (int i = 0; i < 1000000 && refused == 0; i++)
        if (d->Int14(kSend, 'x', 0) == 0) refused++;
    ASSERT_EQ(refused, 1) << "the line never filled";
    EXPECT_TRUE(Carrier(*d));

    // The Fsl_ functions take no port or driver; they use PORT and the driver given to SetFossil,
    // so both must be set first.
    PORT = 0;
    SetFossil(d.get());
    std::thread peer([&] {
        // Leaves time for the first Fsl_Byte to be retrying against the full line when the peer
        // closes.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ClosePeer();
    });
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(Fsl_Byte('y'), 0); // returns once the peer is gone
    peer.join();
    // FslCD has the opposite sense of Carrier above: 0 is a live line and 1 a lost one.
    EXPECT_EQ(FslCD(), 1);
}

TEST_F(SocketLine, RetriesOnAStuckPeerEndOnAStopSignal) {
    int small = 4096;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    while (d->Int14(kSend, 'x', 0) != 0) {
    }
    PORT = 0;
    SetFossil(d.get());
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The peer stays connected and unread, so nothing but the stop can end the retries in
        // Fsl_Byte.
        RequestStop();
    });
    EXPECT_EQ(Fsl_Byte('y'), 0);
    stopper.join();
    Fsl_Flush_Output(); // does not wait either
    EXPECT_EQ(FslCD(), 1);
}

// A caller who stopped reading, with nothing coming from it either: output
// held up that long is a caller gone. The flush gives up, carrier reads as
// lost, and what is sent from then on is dropped at once.
TEST_F(SocketLine, OutputHeldUpForItsBoundIsCarrierLost) {
    // The old driver lets go of the socket before the new one opens it through the same variable.
    d.reset();
    // The second argument is how long output may be held up, in milliseconds. 300 keeps the test
    // short.
    d = MakeLineDriver(nullptr, 300);
    ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    int small = 4096;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    while (d->Int14(kSend, 'x', 0) != 0) {
    }
    PORT = 0;
    SetFossil(d.get());
    // A full buffer alone is not a lost line; carrier goes only when the bound runs out, which
    // happens in the flush below.
    EXPECT_EQ(FslCD(), 0);
    Fsl_Flush_Output();
    EXPECT_EQ(FslCD(), 1);
    // The buffer was full, so an answer of 1 to all of these shows the bytes being dropped and not
    // stored.
    for (int i = 0; i < 10000; i++)
        EXPECT_EQ(d->Int14(kSend, 'y', 0), 1);
}

// The operator's key descriptor while output is held up: an Esc there (here
// a byte on a pipe) ends the wait, with the usual bound far away.
int g_op_pipe[2] = {-1, -1};
// The two hooks below are plain functions without arguments, so they reach the pipe and the driver
// through globals.
FossilDriver* g_op_driver = nullptr;
int OpKeyFd() {
    return g_op_pipe[0];
}
void OpTakeKeys() {
    char c;
    // Reads until the pipe is empty. The pipe is non-blocking, so the last read fails instead of
    // hanging the driver that called the hook.
    while (read(g_op_pipe[0], &c, 1) == 1)
        if (c == 27) g_op_driver->OperatorEnded();
}

TEST_F(SocketLine, OperatorsEscEndsAHeldUpFlush) {
    ASSERT_EQ(pipe2(g_op_pipe, O_NONBLOCK), 0);
    g_op_driver = d.get();
    // The first hook names the descriptor to wait on, the second takes the keys when it is
    // readable and reports an Esc through OperatorEnded.
    d->WatchOperator(OpKeyFd, OpTakeKeys);
    int small = 4096;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    while (d->Int14(kSend, 'x', 0) != 0) {
    }
    PORT = 0;
    SetFossil(d.get());
    std::thread op([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The "a" ahead of the Esc checks that another key neither ends the wait nor hides the Esc
        // behind it.
        EXPECT_EQ(write(g_op_pipe[1], "a\x1b", 2), 2);
    });
    Fsl_Flush_Output();
    op.join();
    EXPECT_EQ(FslCD(), 1);
    // The driver lives on until TearDown, so the hooks are removed before the pipe they read is
    // closed.
    d->WatchOperator(nullptr, nullptr);
    for (int fd : g_op_pipe)
        close(fd);
}

TEST_F(SocketLine, FslOperationsOnTheLine) {
    PORT = 0;
    SetFossil(d.get());
    EXPECT_EQ(Fsl_On(), 0);
    EXPECT_EQ(Fsl_Flow(), 0);
    EXPECT_EQ(FslCD(), 0);
    EXPECT_EQ(Fsl_kbhit(), 0);
    // A NUL is a byte like any other when no CR stands before it: Fsl_kbhit must report it as
    // waiting although its value is 0.
    WriteAll(sv[1], B({0, 'q'}));
    EXPECT_NE(Fsl_kbhit(), 0);
    EXPECT_EQ(Fsl_Recv(), 0);
    EXPECT_EQ(Fsl_Recv(), 'q');
    Fsl_Byte('o');
    Fsl_Byte('k');
    Fsl_Flush_Output();
    EXPECT_EQ(ReadFor(sv[1], 2), "ok");
    EXPECT_EQ(Fsl_Off(), 0);
    EXPECT_EQ(Fsl_kbhit(), 0); // released
}

TEST_F(SocketLine, DeinitSendsWhatIsBufferedAndLeavesTheBbsSocketOpen) {
    d->Int14(kSend, 'b', 0);
    d->Int14(kSend, 'y', 0);
    // Both bytes are still in the driver's buffer, as nothing since the sends has pushed them out.
    d->Int14(kDeinit, 0, 0);
    EXPECT_EQ(ReadFor(sv[1], 2), "by");
    EXPECT_GE(fcntl(sv[0], F_GETFD), 0); // still the BBS's
    // Reading this at sv[0] directly shows that the released driver has left the socket usable for
    // its owner.
    WriteAll(sv[1], "x");                // and the connection lives
    EXPECT_EQ(ReadFor(sv[0], 1), "x");
}

TEST_F(LineTest, HandedOverTcpSocketSendsWithoutDelay) {
    int lfd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(lfd, 1), 0);
    socklen_t len = sizeof a;
    // The address was bound with port 0, so the system picked a free port; this reads it back for
    // the connect below.
    getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    int cfd = socket(AF_INET, SOCK_STREAM, 0);
    // Works before accept in the same thread, because the listening socket queues the connection.
    ASSERT_EQ(connect(cfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int sfd = accept(lfd, nullptr, nullptr);
    ASSERT_GE(sfd, 0);
    {
        // QRIX_PORT2 belongs to port number 1 in the calls below.
        rec::ScopedEnv port("QRIX_PORT2", "fd:" + std::to_string(sfd));
        auto d = MakeLineDriver();
        ASSERT_EQ(d->Int14(kInit, 0, 1), 0x1954);
        int nodelay = 0;
        len = sizeof nodelay;
        getsockopt(sfd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len);
        EXPECT_NE(nodelay, 0);
        d->Int14(kSend, 0xFF, 1);
        d->Int14(kFlush, 0, 1);
        // The doubled FFh shows that a TCP socket handed over by number is treated as telnet, like
        // the socket pair above.
        EXPECT_EQ(Hex(ReadFor(cfd, 2)), "FF FF ");
    }
    close(sfd);
    close(cfd);
    close(lfd);
}

TEST_F(LineTest, PipeDescriptorIsAPlainByteStream) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    WriteAll(p[1], B({'a', 0xFF, 0xFF, '\r', 0}));
    // The end of input already stands right behind the five bytes when the driver opens the pipe.
    // It has to hand them all over before it reports the line as lost.
    close(p[1]);
    rec::ScopedEnv port("QRIX_PORT1", "fd:" + std::to_string(p[0]));
    auto d = MakeLineDriver();
    ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    // Non-blocking mode belongs to the open file and not to the number, so it would also reach
    // whoever shares the pipe. That is why deinit must undo it, as checked below.
    EXPECT_NE(fcntl(p[0], F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(Hex(Drain(*d)), Hex(B({'a', 0xFF, 0xFF, '\r', 0}))); // no telnet on a pipe
    EXPECT_FALSE(Carrier(*d));                                     // end of input
    d->Int14(kDeinit, 0, 0);
    EXPECT_EQ(fcntl(p[0], F_GETFL) & O_NONBLOCK, 0); // blocking mode given back
    close(p[0]);
}

// A key read into the driver's buffer does not hide the hang-up behind it.
TEST_F(LineTest, HangUpSeenWhileAKeyWaitsInTheBuffer) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    rec::ScopedEnv port("QRIX_PORT1", "fd:" + std::to_string(p[0]));
    auto d = MakeLineDriver();
    ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    WriteAll(p[1], "k");
    EXPECT_EQ(d->Int14(kPeek, 0, 0), 'k'); // taken into the receive buffer
    // The key is still unread in the driver and the line is now at its end, so carrier cannot be
    // judged by whether input is left.
    close(p[1]);
    EXPECT_FALSE(Carrier(*d)) << "the hang-up was missed while a key waited";
    d->Int14(kDeinit, 0, 0);
    close(p[0]);
}

// A modem line of the test's own: carrier detect is a flag the test drops,
// the bytes come through a pipe.
class ModemLine : public LineBackend {
  public:
    // The flag is shared because the test changes it while the driver owns this object, and atomic
    // because one test does so from another thread.
    ModemLine(int in, int out, std::shared_ptr<std::atomic<bool>> cd)
        : in_(in), out_(out), cd_(std::move(cd)) {}
    int in_fd() const override { return in_; }
    int out_fd() const override { return out_; }
    ssize_t Read(uint8_t* buf, size_t n) override { return lineio::ReadFd(in_, buf, n); }
    // Claims that everything was sent. A real write would go into the same pipe that in_ reads
    // from, and the output would come back as input.
    ssize_t Write(const uint8_t*, size_t n) override { return static_cast<ssize_t>(n); }
    bool Carrier() override { return *cd_; }
    // Nothing to give back here: the descriptors belong to the fixture, which closes them after
    // the driver is gone.
    void Release() override {}

  private:
    int in_;
    int out_; // always writable, never written: what is sent is dropped
    std::shared_ptr<std::atomic<bool>> cd_;
};

class Modem : public LineTest {
  protected:
    void SetUp() override {
        LineTest::SetUp();
        ASSERT_EQ(pipe(p), 0);
        // ModemLine just wraps the descriptors it is given, so the fixture sets the non-blocking
        // mode itself.
        fcntl(p[0], F_SETFL, O_NONBLOCK);
        // The first argument replaces the driver's own way of opening a port, so no QRIX_PORT
        // variable is needed here. The function refers to the fixture's pipe and flag, which
        // therefore must outlive its use.
        d = MakeLineDriver(
            [this](uint16_t, std::string&) { return std::make_unique<ModemLine>(p[0], p[1], cd); });
        ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    }
    void TearDown() override {
        d.reset();
        close(p[0]);
        close(p[1]);
        LineTest::TearDown();
    }
    int p[2] = {-1, -1};
    std::shared_ptr<std::atomic<bool>> cd = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<FossilDriver> d;
};

TEST_F(Modem, CarrierDropIsSeenWithInputWaiting) {
    WriteAll(p[1], "abc");
    uint16_t st = d->Int14(kStatus, 0, 0);
    EXPECT_TRUE(st & 0x80);
    EXPECT_TRUE(st & 0x0100) << "input ready";
    *cd = false;
    // "abc" is still unread and the pipe is still open, so the answer can only come from the
    // modem's own carrier flag.
    EXPECT_FALSE(Carrier(*d));
    EXPECT_EQ(d->Int14(kSend, 'x', 0), 1) << "taken and dropped";
}

TEST_F(Modem, ReceiveWaitEndsWhenCarrierDrops) {
    std::thread modem([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        *cd = false;
    });
    // No byte comes and the pipe stays open, so no event on the descriptor ends this wait; receive
    // has to look at carrier again while it waits.
    EXPECT_EQ(d->Int14(kRecv, 0, 0) & 0xFF00, 0x8000);
    modem.join();
}

// ---------------------------------------------------------------------------
// Ports that cannot be had.

TEST_F(LineTest, PortThatCannotBeOpenedGivesNoSignature) {
    // A device that does not exist, one that exists but is no line, a descriptor that is not open,
    // one that is no number, a listener without a port, and one with an impossible address.
    const struct {
        const char* spec;
    } cases[] = {{"/nonexistent/ttyS9"}, {"/dev/null"},          {"fd:987"}, {"fd:x1"},
                 {"telnet:127.0.0.1"},   {"telnet:300.1.1.1:23"}};
    for (auto& c : cases) {
        rec::ScopedEnv port("QRIX_PORT3", c.spec);
        auto d = MakeLineDriver();
        EXPECT_NE(d->Int14(kInit, 0, 2), 0x1954) << c.spec;
        // The closing banner still goes through Fsl_Byte: it must not wait.
        EXPECT_EQ(d->Int14(kSend, 'x', 2), 1) << c.spec;
        EXPECT_EQ(d->Int14(kPeek, 0, 2), 0xFFFF) << c.spec;
        // Receive reports the missing line at once, where on an open line it would wait for a
        // byte.
        EXPECT_EQ(d->Int14(kRecv, 0, 2) & 0xFF00, 0x8000) << c.spec;
        EXPECT_EQ(d->Int14(kStatus, 0, 2) & 0x80, 0) << c.spec;
    }
    PORT = 2;
    rec::ScopedEnv port("QRIX_PORT3", "/nonexistent/ttyS9");
    auto d = MakeLineDriver();
    SetFossil(d.get());
    // The same failure seen through the Fsl_ functions: Fsl_On answers 1, while sending and
    // switching off still return 0 and do not wait.
    EXPECT_EQ(Fsl_On(), 1);
    EXPECT_EQ(Fsl_Byte('x'), 0);
    EXPECT_EQ(Fsl_Off(), 0);
}

TEST_F(LineTest, WithoutTheVariableTheSerialDeviceOfThePortIsUsed) {
    // Port 60 is /dev/ttyS59, which no test machine has.
    rec::ScopedEnv none("QRIX_PORT60", nullptr);
    if (access("/dev/ttyS59", F_OK) == 0) GTEST_SKIP() << "/dev/ttyS59 exists here";
    auto d = MakeLineDriver();
    // Port number 59 looks for QRIX_PORT60 first and, with that unset, falls back to the device
    // numbered 59.
    EXPECT_EQ(d->Int14(kInit, 0, 59), 0);
}

TEST_F(LineTest, PortIsStdioReadsTheVariable) {
    rec::ScopedEnv a("QRIX_PORT4", "stdio");
    rec::ScopedEnv b("QRIX_PORT5", "/dev/ttyS4");
    // PortIsStdio counts ports from 1 as the variables do, unlike the third argument of Int14,
    // which counts from 0.
    EXPECT_TRUE(PortIsStdio(4));
    EXPECT_FALSE(PortIsStdio(5));
    rec::ScopedEnv none("QRIX_PORT6", nullptr);
    EXPECT_FALSE(PortIsStdio(6));
}

TEST_F(SocketLine, CallsForAnotherPortFindNothingThere) {
    WriteAll(sv[1], "a");
    // The driver serves the port it was opened for. On another number nothing waits and sent bytes
    // are dropped, and the "a" on port 0 must not be taken by the mistake.
    EXPECT_EQ(d->Int14(kPeek, 0, 1), 0xFFFF);
    EXPECT_EQ(d->Int14(kSend, 'x', 1), 1);
    EXPECT_EQ(d->Int14(kPeek, 0, 0), 'a');
}

// ---------------------------------------------------------------------------
// ptys as serial lines.

struct TestPty {
    int master = -1;
    std::string slave;
    TestPty() {
        // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // On failure slave stays empty, and PtyLine's SetUp then stops at opening it.
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
    }
    ~TestPty() {
        if (master >= 0) close(master);
    }
    void Close() {
        close(master);
        // Tells the destructor that the master is already closed.
        master = -1;
    }
};

bool SameSettings(const termios& a, const termios& b) {
    // Compared field by field, since comparing the whole struct as memory could trip over padding
    // bytes.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

class PtyLine : public LineTest {
  protected:
    void SetUp() override {
        LineTest::SetUp();
        ASSERT_GE(pty.master, 0);
        // The test's own look at the line, as the BBS left it: cooked, with
        // HUPCL, at 2400 bd (a pty stays at 8 bits without parity whatever
        // it is told).
        watch = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(watch, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(watch, &t), 0);
        t.c_cflag |= HUPCL;
        t.c_lflag |= ICANON | ECHO | ISIG;
        t.c_iflag |= ICRNL;
        t.c_oflag |= OPOST;
        cfsetispeed(&t, B2400);
        cfsetospeed(&t, B2400);
        ASSERT_EQ(tcsetattr(watch, TCSANOW, &t), 0);
        // Read back and not copied from t, since a terminal may keep some of its settings whatever
        // it is told. This is the state the tests expect to find again.
        ASSERT_EQ(tcgetattr(watch, &before), 0);
        env = std::make_unique<rec::ScopedEnv>("QRIX_PORT1", pty.slave);
    }
    void TearDown() override {
        if (watch >= 0) close(watch);
        LineTest::TearDown();
    }
    termios Now() {
        // Settings belong to the terminal and not to one descriptor, so the test sees through its
        // own descriptor what the driver set through another.
        termios t{};
        EXPECT_EQ(tcgetattr(watch, &t), 0);
        return t;
    }
    TestPty pty;
    int watch = -1;
    termios before{};
    std::unique_ptr<rec::ScopedEnv> env;
};

TEST_F(PtyLine, RawWhileOpenSettingsBackWithoutHupclAfterDeinit) {
    auto d = MakeLineDriver();
    ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    termios raw = Now();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag & HUPCL, 0u);
    // Speed and word settings stay as the BBS set them.
    EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B2400));
    // (A pty keeps 8 bits without parity whatever it is asked for.)
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | CSTOPB), before.c_cflag & (CSIZE | PARENB | CSTOPB));

    d->Int14(kDeinit, 0, 0);
    termios back = Now();
    // Given back as found, HUPCL too: a BBS that hangs up by it still does.
    EXPECT_EQ(back.c_cflag & HUPCL, static_cast<tcflag_t>(HUPCL));
    EXPECT_TRUE(SameSettings(back, before));
}

TEST_F(PtyLine, DestructorPutsTheSettingsBackToo) {
    {
        // No deinit is called: leaving the block destroys the driver, which has to do the
        // restoring alone.
        auto d = MakeLineDriver();
        ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
        EXPECT_EQ(Now().c_lflag & ICANON, 0u);
    }
    termios want = before;
    EXPECT_TRUE(SameSettings(Now(), want));
}

TEST_F(PtyLine, RestoreLinesOnExitPutsTheSettingsBackWhileOpen) {
    auto d = MakeLineDriver();
    ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    EXPECT_EQ(Now().c_lflag & ICANON, 0u);
    // Takes no driver and finds the open line itself. The driver still exists here and is
    // destroyed afterwards, so restoring more than once must do no harm.
    RestoreLinesOnExit();
    termios want = before;
    EXPECT_TRUE(SameSettings(Now(), want));
    RestoreLinesOnExit(); // again: harmless
}

TEST_F(PtyLine, BytesBothWaysEightBitClean) {
    auto d = MakeLineDriver();
    ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    // Bytes a cooked terminal would change or swallow: the newline would gain a CR, and 11h is the
    // XON of flow control. FFh must go out once, as a pty has no telnet.
    for (int b : {int{'h'}, int{'\n'}, 0xFF, 0x03, 0x11})
        d->Int14(kSend, static_cast<uint8_t>(b), 0);
    d->Idle(-1, 0);
    EXPECT_EQ(Hex(ReadFor(pty.master, 5)), Hex(B({'h', '\n', 0xFF, 0x03, 0x11})));
    // On a cooked line the CR would turn into a newline, and 03h and 1Ah would become signals
    // instead of bytes.
    WriteAll(pty.master, B({'\r', 0x03, 0xFF, 0x1A}));
    std::string got;
    for (int i = 0; i < 4; i++)
        got += static_cast<char>(d->Int14(kRecv, 0, 0) & 0xFF);
    EXPECT_EQ(Hex(got), Hex(B({'\r', 0x03, 0xFF, 0x1A})));
}

TEST_F(PtyLine, FlowControlFunctionSetsTheLine) {
    auto d = MakeLineDriver();
    ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    // 09h is 01h and 08h together, one bit for each direction of XON/XOFF.
    d->Int14(kFlow, 0x09, 0); // XON/XOFF both ways, no CTS/RTS
    termios t = Now();
    EXPECT_NE(t.c_iflag & IXON, 0u);
    EXPECT_NE(t.c_iflag & IXOFF, 0u);
    d->Int14(kFlow, 0x02, 0); // what the door asks for: CTS/RTS only
    t = Now();
    // The second call replaces the first setting and does not add to it: both XON/XOFF bits are
    // gone again.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
}

TEST_F(PtyLine, HangUpIsCarrierLost) {
    close(watch);
    // The test's descriptor is closed already, so TearDown must skip it.
    watch = -1;
    auto d = MakeLineDriver();
    ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    EXPECT_TRUE(Carrier(*d));
    pty.Close();
    d->Idle(-1, 5000); // wakes for the hang-up
    EXPECT_FALSE(Carrier(*d));
    EXPECT_EQ(d->Int14(kRecv, 0, 0) & 0xFF00, 0x8000);
    EXPECT_EQ(d->Int14(kSend, 'x', 0), 1);
}

TEST_F(PtyLine, TerminalDescriptorIsASerialLine) {
    // Stands in for a descriptor the BBS opened and passes on by number.
    int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    rec::ScopedEnv port("QRIX_PORT2", "fd:" + std::to_string(fd));
    auto d = MakeLineDriver();
    ASSERT_EQ(d->Int14(kInit, 0, 1), 0x1954);
    // The same fd:N form gave telnet on a socket. Here the descriptor is a terminal, so it gets
    // raw mode, and the FFh below goes out once.
    EXPECT_EQ(Now().c_lflag & ICANON, 0u);
    d->Int14(kSend, 0xFF, 1); // no telnet on a terminal
    d->Idle(-1, 0);
    EXPECT_EQ(Hex(ReadFor(pty.master, 1)), "FF ");
    d->Int14(kDeinit, 0, 1);
    termios want = before;
    EXPECT_TRUE(SameSettings(Now(), want));
    EXPECT_GE(fcntl(fd, F_GETFD), 0); // the BBS's descriptor stays open
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    close(fd);
}

// ---------------------------------------------------------------------------
// The door's standard input and output, in a child process whose standard
// input and output are a pty's slave.

// Runs body in a child with stdin/stdout on fd; returns its exit status or
// -1 when it had to be killed.
template <class F> int RunChild(int stdio_fd, F body, const std::function<void(pid_t)>& parent) {
    pid_t pid = fork();
    if (pid == 0) {
        // Kills the child if it hangs, even when the parent no longer looks after it.
        alarm(20);
        dup2(stdio_fd, 0);
        dup2(stdio_fd, 1);
        // _exit skips the test framework's own end and the flushing of output buffers copied by
        // fork. The exit code is the child's way to report, as a failed expectation in it would
        // not reach the parent.
        _exit(body());
    }
    parent(pid);
    // 400 rounds of 25 ms give the child 10 seconds after the parent's part is done; after that it
    // is killed and reaped.
    for (int i = 0; i < 400; i++) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(25000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST_F(PtyLine, StdioTerminalIsRawWhileOpenAndRestoredAfter) {
    const int slave = watch;
    int rc = RunChild(
        slave,
        [] {
            setenv("QRIX_PORT1", "stdio", 1);
            // The settings are read again after setenv, so that they include the stdio port just
            // chosen.
            SetSettings(ReadSettings(0, nullptr));
            termios t0{};
            tcgetattr(0, &t0);
            auto d = MakeLineDriver();
            // The child's exit codes: 2 for a failed init, 3 for a receive that reported an error,
            // 4 for settings not put back.
            if (d->Int14(kInit, 0, 0) != 0x1954) return 2;
            for (char c : std::string("ready"))
                d->Int14(kSend, static_cast<uint8_t>(c), 0);
            d->Idle(-1, 0);
            uint16_t ax = d->Int14(kRecv, 0, 0); // waits for the parent's byte
            if (ax >> 8) return 3;
            // Sending back the byte plus one, 03h as 04h, tells the child's answer from an echo by
            // the terminal.
            d->Int14(kSend, static_cast<uint8_t>(ax + 1), 0);
            d->Int14(kDeinit, 0, 0);
            termios t1{};
            tcgetattr(0, &t1);
            return SameSettings(t0, t1) ? 0 : 4;
        },
        [&](pid_t) {
            // Once "ready" has come the child's init is over, so the settings read next are those
            // of the open line.
            EXPECT_EQ(ReadFor(pty.master, 5), "ready");
            termios t = Now();
            EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
            EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
            EXPECT_EQ(t.c_cflag & PARENB, 0u);
            WriteAll(pty.master, "\x03"); // no signal key: it is a byte
            EXPECT_EQ(Hex(ReadFor(pty.master, 1)), "04 ");
        });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(SameSettings(Now(), before));
}

TEST_F(LineTest, StdioInputEndingIsCarrierLost) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        dup2(in[0], 0);
        dup2(out[1], 1);
        // The child's copy of the write end has to go, or its own input could never end when the
        // parent closes the other copy.
        close(in[1]);
        close(out[0]);
        setenv("QRIX_PORT1", "stdio", 1);
        SetSettings(ReadSettings(0, nullptr));
        auto d = MakeLineDriver();
        if (d->Int14(kInit, 0, 0) != 0x1954) _exit(2);
        d->Int14(kSend, 'o', 0);
        d->Int14(kFlush, 0, 0);
        while (d->Int14(kStatus, 0, 0) & 0x80)
            d->Idle(-1, 1000);
        d->Int14(kDeinit, 0, 0);
        // Exit code 3 means that one of the two descriptors was left in non-blocking mode after
        // deinit.
        _exit((fcntl(0, F_GETFL) & O_NONBLOCK) || (fcntl(1, F_GETFL) & O_NONBLOCK) ? 3 : 0);
    }
    close(in[0]);
    // With the parent's copy closed, the child's exit ends the pipe, and the last ReadFor returns
    // at once with nothing.
    close(out[1]);
    EXPECT_EQ(ReadFor(out[0], 1), "o");
    close(in[1]);                      // the BBS ends the input
    EXPECT_EQ(ReadFor(out[0], 1), ""); // the child ends; nothing else was written
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(out[0]);
}

// ---------------------------------------------------------------------------
// The telnet listener.

int ConnectWithRetries(int port) {
    // The listener opens only while the door's side runs, so early attempts may be refused. 200
    // tries with 20 ms between them allow about 4 seconds, and each try uses a new socket. The
    // caller closes the one returned.
    for (int i = 0; i < 200; i++) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        close(fd);
        usleep(20000);
    }
    return -1;
}

TEST_F(LineTest, TelnetListenerTakesACallerAndNegotiates) {
    const int port = FreeLoopbackPort();
    rec::ScopedEnv spec("QRIX_PORT1", "telnet:127.0.0.1:" + std::to_string(port));
    rec::ScopedEnv wait("QRIX_TELNET_WAIT", "20");
    // Five three-byte offers, 15 bytes, which the listener sends before the client has said
    // anything.
    const std::string greeting = B({kIAC, kWILL, kOptEcho, kIAC, kWILL, kOptSga, kIAC, kDO, kOptSga,
                                    kIAC, kWILL, kOptBinary, kIAC, kDO, kOptBinary});
    std::string client_saw_greeting, client_saw_data;
    // The client needs its own thread because init does not return until a caller has connected.
    std::thread client([&] {
        int fd = ConnectWithRetries(port);
        if (fd < 0) return;
        client_saw_greeting = ReadFor(fd, greeting.size());
        // A client's agreement, a request of its own, then data.
        WriteAll(fd, B({kIAC, kDO, kOptEcho, kIAC, kDO, kOptSga, kIAC, kWILL, kOptSga, kIAC, kDO,
                        kOptBinary, kIAC, kWILL, kOptBinary, kIAC, kWILL, 24}));
        WriteAll(fd, B({'h', 'i', kIAC, kIAC, '\r', '\n'}));
        // The client's agreements to the five offers get no further answer, as replying to them
        // could go on without end. Only the unasked option 24 is refused, so 3 bytes of refusal
        // and 4 of data come.
        client_saw_data = ReadFor(fd, 7); // IAC DONT 24, then O K FF FF
        close(fd);
    });
    auto d = MakeLineDriver();
    ASSERT_EQ(d->Int14(kInit, 0, 0), 0x1954);
    std::string got;
    // Six bytes of data make four keys: IAC IAC is one FFh and CR LF one CR. Were the LF left
    // over, the receive after the flush would return it instead of the lost line.
    for (int i = 0; i < 4; i++)
        got += static_cast<char>(d->Int14(kRecv, 0, 0) & 0xFF);
    EXPECT_EQ(Hex(got), Hex(B({'h', 'i', 0xFF, '\r'})));
    for (int b : {int{'O'}, int{'K'}, 0xFF})
        d->Int14(kSend, static_cast<uint8_t>(b), 0);
    d->Int14(kFlush, 0, 0);
    EXPECT_EQ(d->Int14(kRecv, 0, 0) & 0xFF00, 0x8000); // the client leaves
    EXPECT_FALSE(Carrier(*d));
    // The strings compared below are written by the client's thread, so it must have ended first.
    client.join();
    EXPECT_EQ(Hex(client_saw_greeting), Hex(greeting));
    EXPECT_EQ(Hex(client_saw_data), Hex(B({kIAC, kDONT, 24, 'O', 'K', 0xFF, 0xFF})));
}

TEST_F(LineTest, TelnetListenerWaitEndsOnAStopSignal) {
    rec::ScopedEnv spec("QRIX_PORT1", "telnet:127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    rec::ScopedEnv wait("QRIX_TELNET_WAIT", "60");
    // No caller comes and the wait is set to 60 seconds, so the stop has to end init early.
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        RequestStop();
    });
    auto d = MakeLineDriver();
    EXPECT_NE(d->Int14(kInit, 0, 0), 0x1954);
    stopper.join();
}

TEST_F(LineTest, TelnetListenerWaitIsBounded) {
    rec::ScopedEnv spec("QRIX_PORT1", "telnet:127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    rec::ScopedEnv wait("QRIX_TELNET_WAIT", "1");
    auto d = MakeLineDriver();
    // Nobody connects or stops the wait, so init has to give up by itself when the one second has
    // passed.
    EXPECT_NE(d->Int14(kInit, 0, 0), 0x1954);
}

// The real door on a telnet listener: the caller connects, the door
// negotiates, shows the file list, and Q ends it; the door's end closes the
// connection.
TEST_F(LineTest, DoorOnATelnetListenerServesACaller) {
    rec::BbsFixture bbs;
    std::vector<rec::BbsFile> files(3);
    for (int i = 0; i < 3; i++) {
        files[i].hdr.name = "FILE000" + std::to_string(i + 1) + ".ZIP";
        files[i].hdr.size = 1000 * (i + 1);
        files[i].desc = "Description " + std::to_string(i + 1) + "\r\n";
    }
    bbs.AddArea(1, files);
    bbs.WriteExitInfo(38400, "Test Caller", "Telnet Town", 0, 1);
    const std::string doordir = bbs.root.path() + "/door";
    rec::MakeDirs(doordir);
    rec::WriteFile(doordir + "/qrix", rec::ReadFile(QRIX_BINARY));
    // The copy was written as plain data and needs its execute permission before the start.
    chmod((doordir + "/qrix").c_str(), 0755);

    const int port = FreeLoopbackPort();
    DoorProcess d;
    d.binary = doordir + "/qrix";
    // The test process gives the door no line of its own; the caller comes through the listener
    // named in QRIX_PORT1.
    d.line = LineKind::kNone;
    d.cwd = bbs.nodedir;
    d.args = {"1"};
    d.env["RA"] = bbs.bbsdir;
    d.env["QRIX_PORT1"] = "telnet:127.0.0.1:" + std::to_string(port);
    d.env["QRIX_TELNET_WAIT"] = "20";
    ASSERT_TRUE(d.start());
    int fd = ConnectWithRetries(port);
    ASSERT_GE(fd, 0);
    const std::string greeting = B({kIAC, kWILL, kOptEcho, kIAC, kWILL, kOptSga, kIAC, kDO, kOptSga,
                                    kIAC, kWILL, kOptBinary, kIAC, kDO, kOptBinary});
    // Takes exactly the greeting's 15 bytes, so the screen text that follows stays in the socket
    // for the loop below.
    EXPECT_EQ(Hex(ReadFor(fd, greeting.size())), Hex(greeting));
    WriteAll(fd, B({kIAC, kDO, kOptEcho, kIAC, kDO, kOptSga, kIAC, kWILL, kOptSga, kIAC, kDO,
                    kOptBinary, kIAC, kWILL, kOptBinary}));
    std::string screen;
    // Ends as soon as the last file is shown, or after 100 reads of up to 100 ms.
    for (int i = 0; i < 100 && screen.find("FILE0003.ZIP") == std::string::npos; i++) {
        std::string more = ReadFor(fd, 4096, 100);
        screen += more;
    }
    EXPECT_NE(screen.find("FILE0001.ZIP"), std::string::npos);
    EXPECT_NE(screen.find("FILE0003.ZIP"), std::string::npos);
    // The client agreed to all that was offered and asked for nothing else, so an IAC with any of
    // these verbs would mean the door answered an agreement.
    for (int verb : {kWILL, kWONT, kDO, kDONT})
        EXPECT_EQ(screen.find(B({kIAC, verb})), std::string::npos)
            << "no negotiation after the agreement";
    WriteAll(fd, "Q");
    EXPECT_EQ(d.wait(10000), 0);
    std::string rest;
    // The door has ended, but its last bytes may still wait in the socket. They are read until the
    // connection's end, which shows that the closing text was sent before the door closed the
    // line.
    for (int i = 0; i < 100; i++) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t r = read(fd, buf, sizeof buf);
        if (r <= 0) break;
        rest.append(buf, static_cast<size_t>(r));
    }
    EXPECT_NE(rest.find("Thanks for calling"), std::string::npos);
    close(fd);
}

} // namespace
