// The real door when things go wrong around it: the caller hangs up, the BBS
// sends SIGHUP or SIGTERM, the door is killed outright, or the tag list
// cannot be written. Whatever happens, the door ends soon with exit code 0,
// and taglist.ra is the old list or the new one, whole.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <algorithm>
#include <random>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point t) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A start screen of `lines` lines of colour text, far more than a line's
// buffers hold, so that the door is still sending it when the caller goes.
std::string LongArt(int lines) {
    std::string a = "\x1b[2J";
    for (int i = 0; i < lines; i++) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "\x1b[1;%dm line %05d of the long start screen \x1b[0m\r\n",
                      31 + i % 7, i);
        a += buf;
    }
    return a + "END OF THE START SCREEN\r\n";
}

// Bytes waiting unread on the caller's side.
int Unread(int fd) {
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0) return -1;
    return n;
}

// Reads the caller's side until `text` has come; false when it did not
// within max_ms.
bool ReadUntil(DoorProcess& d, std::string& got, const std::string& text, int max_ms = 8000) {
    auto t0 = Clock::now();
    while (got.find(text) == std::string::npos) {
        if (MsSince(t0) >= max_ms) return false;
        if (!ReadSome(d.caller_fd(), got, 50)) return false;
    }
    return true;
}

// Reads the caller's side until at least n bytes have come.
bool ReadBytes(DoorProcess& d, std::string& got, size_t n, int max_ms = 8000) {
    auto t0 = Clock::now();
    while (got.size() < n) {
        if (MsSince(t0) >= max_ms) return false;
        if (!ReadSome(d.caller_fd(), got, 50)) return false;
    }
    return true;
}

// Sends what the line takes without waiting; the rest is dropped.
size_t SendSome(int fd, std::string_view bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 20) <= 0) break;
        ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    return sent;
}

// The caller stopped reading: waits until the unread output has stopped
// growing, that is until the door's output is held up. The bytes then
// waiting, or -1 when it never settled.
int WaitHeld(int fd, int max_ms = 8000) {
    auto t0 = Clock::now();
    int last = -1;
    auto since = Clock::now();
    while (MsSince(t0) < max_ms) {
        int n = Unread(fd);
        if (n != last) {
            last = n;
            since = Clock::now();
        } else if (n > 0 && MsSince(since) >= 400) {
            return n;
        }
        usleep(20000);
    }
    return -1;
}

// Waits for the door to end without reading either side (reading would
// free a held-up line): the exit code, -1 when it still ran after
// timeout_ms (it is then killed), -2 when a signal ended it.
int WaitExit(DoorProcess& d, int timeout_ms) {
    auto t0 = Clock::now();
    for (;;) {
        int st = 0;
        pid_t r = waitpid(d.pid, &st, WNOHANG);
        if (r == d.pid) {
            d.pid = -1;
            return WIFEXITED(st) ? WEXITSTATUS(st) : -2;
        }
        if (MsSince(t0) >= timeout_ms) {
            kill(d.pid, SIGKILL);
            waitpid(d.pid, nullptr, 0);
            d.pid = -1;
            return -1;
        }
        usleep(2000);
    }
}

// The record the door writes for file `i` of area 1.
std::string Area1Tag(const E2eBbs& b, int i) {
    const rec::HdrRec h = b.bbs.area(1)[static_cast<size_t>(i)];
    return rec::TagRecFrom(h.name, h, 1, static_cast<int16_t>(i));
}

// Scratch files that a door killed while writing leaves beside the list.
void RemoveScratch(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.rfind(".taglist.ra.", 0) == 0) unlink((dir + "/" + n).c_str());
    }
    closedir(d);
}

bool HasScratch(const std::string& dir) {
    bool found = false;
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(".taglist.ra.", 0) == 0) found = true;
    closedir(d);
    return found;
}

// --- the caller goes, or the door is told to stop, at one of three moments

enum class Moment { kStartScreen, kBrowsing, kOutputHeld };
enum class Fault { kHangUp, kSighup, kSigterm };

struct FaultCase {
    LineKind line;
    Moment moment;
    Fault fault;
};

std::string CaseName(const testing::TestParamInfo<FaultCase>& i) {
    const FaultCase& c = i.param;
    std::string s = c.line == LineKind::kSocket ? "Socket" : "Pty";
    s += c.moment == Moment::kStartScreen ? "StartScreen"
         : c.moment == Moment::kBrowsing  ? "Browsing"
                                          : "OutputHeld";
    s += c.fault == Fault::kHangUp ? "HangUp" : c.fault == Fault::kSighup ? "Sighup" : "Sigterm";
    return s;
}

class FaultAt : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultAt, DoorEndsSoonAndKeepsTheTags) {
    const FaultCase c = GetParam();
    E2eBbs b(40, c.moment == Moment::kStartScreen ? LongArt(6000) : std::string());
    // Two tags from an earlier visit, as the door itself writes them.
    const std::string old = Area1Tag(b, 30) + Area1Tag(b, 31);
    b.bbs.WriteTagList({Area1Tag(b, 30), Area1Tag(b, 31)});

    DoorProcess d;
    b.setup(d, c.line, false);
    d.operator_console = false; // nobody to answer the start screen's pauses
    d.stderr_path = b.bbs.root / "err";
    ASSERT_TRUE(d.start());

    std::string got;
    std::string want = old;
    switch (c.moment) {
    case Moment::kStartScreen:
        ASSERT_TRUE(ReadBytes(d, got, 4000)) << "the start screen did not come";
        ASSERT_EQ(got.find("END OF THE START SCREEN"), std::string::npos);
        // The caller stops reading here: the rest of the picture waits.
        break;
    case Moment::kBrowsing:
    case Moment::kOutputHeld:
        ASSERT_TRUE(ReadUntil(d, got, "Description of file 1")) << "no file list:\n" << got;
        d.read_caller(100);
        d.send(" ");
        d.read_caller(100);
        d.send(" ");
        d.read_caller(100);
        want += Area1Tag(b, 0) + Area1Tag(b, 1);
        if (c.moment == Moment::kOutputHeld) {
            // XOFF first: the door runs the line without XON/XOFF, so it is
            // no pause; then Home and End, each a whole window, unread.
            d.send("\x13");
            std::string flood;
            for (int i = 0; i < 2000; i++)
                flood += "GO";
            SendSome(d.caller_fd(), flood);
            ASSERT_GT(WaitHeld(d.caller_fd()), 0) << "the door's output was never held up";
        }
        break;
    }

    switch (c.fault) {
    case Fault::kHangUp:
        d.hang_up();
        break;
    case Fault::kSighup:
        kill(d.pid, SIGHUP);
        break;
    case Fault::kSigterm:
        kill(d.pid, SIGTERM);
        break;
    }
    EXPECT_EQ(WaitExit(d, 2000), 0) << "the door did not end with 0 within 2 s; stderr:\n"
                                    << rec::ReadFile(b.bbs.root / "err");
    const std::string list = rec::ReadFile(b.bbs.TagListPath());
    EXPECT_EQ(list.size(), want.size());
    EXPECT_TRUE(list == want) << "taglist.ra is not the list the visit made";
}

std::vector<FaultCase> AllCases() {
    std::vector<FaultCase> v;
    for (LineKind l : {LineKind::kDevice, LineKind::kSocket})
        for (Moment m : {Moment::kStartScreen, Moment::kBrowsing, Moment::kOutputHeld})
            for (Fault f : {Fault::kHangUp, Fault::kSighup, Fault::kSigterm})
                v.push_back({l, m, f});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultAt, testing::ValuesIn(AllCases()), CaseName);

// The door runs the line without XON/XOFF (hardware flow control only), so a
// caller's XOFF holds nothing back: the next key is answered as ever.
TEST(Fault, XoffFromTheCallerIsNoPause) {
    E2eBbs b(20);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    d.operator_console = false;
    d.stderr_path = b.bbs.root / "err";
    ASSERT_TRUE(d.start());
    std::string got;
    ASSERT_TRUE(ReadUntil(d, got, "Description of file 1")) << got;
    d.read_caller(100);
    d.send("\x13");
    d.send("B"); // the bar down: file 2 and its description
    got.clear();
    EXPECT_TRUE(ReadUntil(d, got, "Description of file 2", 3000)) << "output stopped after XOFF";
    d.send("q");
    EXPECT_EQ(d.wait(5000), 0);
}

// --- killed outright at a random moment

TEST(Fault, KillLeavesTheOldListOrTheNewOneWhole) {
    E2eBbs b(30);
    std::vector<std::string> oldRecs;
    for (int i = 20; i < 26; i++)
        oldRecs.push_back(Area1Tag(b, i));
    std::string old;
    for (auto& r : oldRecs)
        old += r;
    const std::string fresh = old + Area1Tag(b, 0) + Area1Tag(b, 1) + Area1Tag(b, 2);
    const char* keys = "   q"; // three tags, then away

    // One visit with time to finish: the new list, and how long it takes
    // from the keys to the door's end.
    auto run = [&](int kill_after_us, int& took_us) -> std::string {
        b.bbs.WriteTagList(oldRecs);
        RemoveScratch(b.bbs.nodedir);
        DoorProcess d;
        b.setup(d, LineKind::kDevice, false);
        d.operator_console = false;
        d.stderr_path = b.bbs.root / "err";
        if (!d.start()) return "start failed";
        std::string got;
        if (!ReadUntil(d, got, "Description of file 1")) return "no file list";
        auto t0 = Clock::now();
        d.send(keys);
        if (kill_after_us >= 0) {
            usleep(static_cast<useconds_t>(kill_after_us));
            kill(d.pid, SIGKILL);
            waitpid(d.pid, nullptr, 0);
            d.pid = -1;
        } else if (WaitExit(d, 5000) != 0) {
            return "the door did not end";
        }
        took_us = static_cast<int>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
        return rec::ReadFile(b.bbs.TagListPath());
    };

    int window_us = 0;
    ASSERT_TRUE(run(-1, window_us) == fresh) << "an undisturbed visit wrote another list";
    if (window_us < 2000) window_us = 2000;

    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    int asOld = 0, asNew = 0, midWrite = 0, runs = 0;
    // The first kills spread over the whole window; the later ones crowd
    // round the moment where the old list turns into the new one, which is
    // where the writing happens.
    int lastOld = 0, firstNew = window_us;
    auto t0 = Clock::now();
    for (; runs < 80 && MsSince(t0) < 60000; runs++) {
        int lo = 0, hi = window_us;
        if (runs >= 20) {
            lo = std::max(0, std::min(lastOld, firstNew) - 1500);
            hi = std::max(lastOld, firstNew) + 1500;
        }
        const int us = std::uniform_int_distribution<int>(lo, hi)(rng);
        int took = 0;
        const std::string list = run(us, took);
        if (HasScratch(b.bbs.nodedir)) midWrite++;
        if (list == old) {
            asOld++;
            lastOld = std::max(lastOld, us);
        } else if (list == fresh) {
            asNew++;
            firstNew = std::min(firstNew, us);
        } else {
            ADD_FAILURE() << "seed " << seed << ", killed after " << us << " us: taglist.ra has "
                          << list.size() << " bytes, neither the old list (" << old.size()
                          << ") nor the new one (" << fresh.size() << ")";
            break;
        }
    }
    RemoveScratch(b.bbs.nodedir);
    std::printf("[ kills    ] %d runs within %d us (seed %u): old list %d, new list %d, "
                "killed while writing %d\n",
                runs, window_us, seed, asOld, asNew, midWrite);
}

// --- a signal that ends the door outright

// Every signal whose default action ends a process, other than those the
// door takes as the end of the visit (SIGHUP, SIGTERM) or ignores (SIGINT,
// SIGQUIT, SIGPIPE, SIGXFSZ): the door dies of it, and both the caller's
// line and the operator's terminal are given back as the door found them.
class FatalSignal : public testing::TestWithParam<int> {};

TEST_P(FatalSignal, BothTerminalsArePutBack) {
    const int sig = GetParam();
    const rlimit nocore{0, 0}; // no core file in the node directory
    setrlimit(RLIMIT_CORE, &nocore);
    E2eBbs b(10);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(CookedPty(d.caller));
    ASSERT_TRUE(CookedPty(d.op));
    termios line0, op0;
    ASSERT_EQ(tcgetattr(d.caller.slave, &line0), 0);
    ASSERT_EQ(tcgetattr(d.op.slave, &op0), 0);
    ASSERT_TRUE(d.start());
    std::string c, o;
    ASSERT_TRUE(ReadUntil(d, c, "Description of file 1")) << c;
    d.read_both(c, o);
    termios line1, op1;
    ASSERT_EQ(tcgetattr(d.caller.slave, &line1), 0);
    ASSERT_EQ(tcgetattr(d.op.slave, &op1), 0);
    ASSERT_EQ(line1.c_lflag & ICANON, 0u) << "the door did not take the line";
    ASSERT_EQ(op1.c_lflag & ICANON, 0u) << "the door did not take the operator's terminal";

    o.clear();
    ASSERT_EQ(kill(d.pid, sig), 0);
    int st = 0;
    auto t0 = Clock::now();
    pid_t r = 0;
    while ((r = waitpid(d.pid, &st, WNOHANG)) == 0 && MsSince(t0) < 5000) {
        ReadSome(d.op.master, o, 20);
        ReadSome(d.caller_fd(), c, 0);
    }
    ASSERT_EQ(r, d.pid) << "the door did not end";
    d.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << "status " << st;
    ReadSome(d.op.master, o, 50);
    termios line2, op2;
    ASSERT_EQ(tcgetattr(d.caller.slave, &line2), 0);
    ASSERT_EQ(tcgetattr(d.op.slave, &op2), 0);
    EXPECT_TRUE(SameTermios(line0, line2)) << "the caller's line was left raw";
    EXPECT_TRUE(SameTermios(op0, op2)) << "the operator's terminal was left raw";
    EXPECT_NE(o.find("\x1b[?1049l"), std::string::npos) << "the full-screen session never ended";
}

std::vector<int> FatalSignals() {
    std::vector<int> v = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGABRT, SIGTRAP,
                          SIGSYS,  SIGXCPU, SIGUSR1, SIGUSR2,  SIGALRM, SIGVTALRM,
                          SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
    // The real-time signals are one range: its ends.
    v.push_back(SIGRTMIN);
    v.push_back(SIGRTMAX);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal, testing::ValuesIn(FatalSignals()),
                         [](const testing::TestParamInfo<int>& i) {
                             if (i.param >= SIGRTMIN)
                                 return "RealTime" + std::to_string(i.param - SIGRTMIN);
                             std::string n = sigabbrev_np(i.param);
                             return "Sig" + n;
                         });

// --- a hang-up while a key of the caller's waits

// The caller types during the start screen's pause (the key waits in the
// line's receive buffer) and hangs up: the door sees the hang-up at once,
// on every kind of line, though nobody answers the pause.
class HangUpWithKeyWaiting : public testing::TestWithParam<LineKind> {};

TEST_P(HangUpWithKeyWaiting, DoorEndsWithinTwoSeconds) {
    E2eBbs b(10, LongArt(40));
    DoorProcess d;
    b.setup(d, GetParam(), false);
    ASSERT_TRUE(d.start());
    std::string op, caller;
    auto t0 = Clock::now();
    while (op.find("Pause") == std::string::npos && MsSince(t0) < 8000) {
        ReadSome(d.op.master, op, 50);
        ReadSome(d.caller_fd(), caller, 0);
    }
    ASSERT_NE(op.find("Pause"), std::string::npos) << "no pause on the operator's screen";
    d.send("x");
    // The door looks at the line every 100 ms while it waits.
    t0 = Clock::now();
    while (MsSince(t0) < 400) {
        ReadSome(d.op.master, op, 20);
        ReadSome(d.caller_fd(), caller, 0);
    }
    d.hang_up();
    t0 = Clock::now();
    EXPECT_EQ(d.wait(2000), 0) << "the door did not end within 2 s of the hang-up";
}

INSTANTIATE_TEST_SUITE_P(Lines, HangUpWithKeyWaiting,
                         testing::Values(LineKind::kDevice, LineKind::kSocket, LineKind::kStdio),
                         [](const testing::TestParamInfo<LineKind>& i) {
                             return std::string(i.param == LineKind::kDevice   ? "Pty"
                                                : i.param == LineKind::kSocket ? "Socket"
                                                                               : "Stdio");
                         });

// --- the tag list cannot be written

// The operator's terminal at the door's end: the screen as it stood when the
// door left it, and the text the door leaves on the terminal after that.
struct OperatorView {
    VtermScreen screen;
    std::string all;
    std::string after; // written once the door's full-screen session ended
    bool has(const std::string& text) const {
        for (int r = 1; r <= 25; r++)
            if (screen.row_text(r).find(text) != std::string::npos) return true;
        return false;
    }
    std::string dump() const {
        std::string s;
        for (int r = 1; r <= 25; r++)
            s += screen.row_text(r) + "\n";
        return s;
    }
};

// Tags two files and leaves; returns the exit code and the operator's view.
int TagTwoAndLeave(DoorProcess& d, OperatorView& v) {
    std::string c, o;
    d.read_both(c, o);
    d.send(" ");
    d.read_both(c, o);
    d.send(" ");
    d.read_both(c, o);
    d.send("q");
    auto t0 = Clock::now();
    int rc = -1;
    for (;;) {
        int st = 0;
        pid_t r = waitpid(d.pid, &st, WNOHANG);
        if (r == d.pid) {
            d.pid = -1;
            rc = WIFEXITED(st) ? WEXITSTATUS(st) : -2;
            break;
        }
        if (MsSince(t0) > 5000) break;
        ReadSome(d.op.master, o, 20);
        ReadSome(d.caller_fd(), c, 0);
    }
    o += d.read_operator(100, 1000);
    v.all = o;
    const size_t end = o.find("\x1b[?1049l"); // back from the full-screen session
    v.screen.feed_utf8(o.substr(0, end));
    if (end != std::string::npos) v.after = o.substr(end);
    return rc;
}

const char* const kNotSaved = "taglist.ra could not be written";

// A tag list that cannot be written: the old list stays as it was, the
// operator is told on the screen and after the door has gone, and no scratch
// file is left behind.
struct WriteFault {
    const char* name;
    LineKind line;
    std::function<void(E2eBbs&, DoorProcess&)> before; // before the door starts
    std::function<void(E2eBbs&)> after;                // once it has ended
    const char* reason;                                // strerror of the failure
};

void PrintTo(const WriteFault& f, std::ostream* os) {
    *os << f.name;
}

class TagListNotWritten : public testing::TestWithParam<WriteFault> {};

TEST_P(TagListNotWritten, KeepsTheOldListAndTellsTheOperator) {
    const WriteFault& f = GetParam();
    E2eBbs b(10);
    const std::string old = Area1Tag(b, 7);
    b.bbs.WriteTagList({old});
    DoorProcess d;
    b.setup(d, f.line, false);
    f.before(b, d);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(d.start());
    OperatorView v;
    const int rc = TagTwoAndLeave(d, v);
    f.after(b);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(rec::ReadFile(b.bbs.TagListPath()) == old) << "the old list changed";
    EXPECT_TRUE(v.has(kNotSaved)) << "the operator was not told; the operator's screen:\n"
                                  << v.dump();
    EXPECT_NE(v.after.find(kNotSaved), std::string::npos) << v.after;
    // Where and why, after the door's own text.
    const std::string where = b.bbs.nodedir + "/taglist.ra: " + f.reason;
    EXPECT_NE(v.after.find(std::string(kNotSaved) + ": your tags were not saved.\n" + where),
              std::string::npos)
        << v.after;
    EXPECT_NE(v.after.find("qrix: tag list " + where), std::string::npos) << v.after;
    EXPECT_FALSE(HasScratch(b.bbs.nodedir)) << "the failed attempt left its scratch file";
}

const WriteFault kWriteFaults[] = {
    // Neither the directory nor the list may be written (a directory that
    // takes no new file but holds a writable list gets it rewritten in place).
    {"ReadOnlyDirectoryAndList", LineKind::kDevice,
     [](E2eBbs& b, DoorProcess& d) {
         d.drop_dac_override = true; // so that the modes hold for root too
         ASSERT_EQ(chmod(b.bbs.nodedir.c_str(), 0555), 0);
         ASSERT_EQ(chmod(b.bbs.TagListPath().c_str(), 0444), 0);
     },
     [](E2eBbs& b) { chmod(b.bbs.nodedir.c_str(), 0755); }, "Permission denied"},
    // Room for 60 bytes a file: the three records of the new list do not fit.
    {"FullDisk", LineKind::kSocket, [](E2eBbs&, DoorProcess& d) { d.fsize_limit = 60; },
     [](E2eBbs&) {}, "File too large"},
    // The same limit set by the shell (ulimit -f), whose signal ends a
    // process that writes past it unless the process ignores it.
    {"FileSizeLimit", LineKind::kDevice,
     [](E2eBbs&, DoorProcess& d) {
         d.fsize_limit = 60;
         d.fsize_signal = true;
     },
     [](E2eBbs&) {}, "File too large"},
    // The list is a second name of a file elsewhere, in a directory that
    // takes no new file: rewriting it in place would write that file.
    {"HardLinkInReadOnlyDirectory", LineKind::kDevice,
     [](E2eBbs& b, DoorProcess& d) {
         d.drop_dac_override = true;
         ASSERT_EQ(link(b.bbs.TagListPath().c_str(), (b.bbs.root / "elsewhere").c_str()), 0);
         ASSERT_EQ(chmod(b.bbs.nodedir.c_str(), 0555), 0);
     },
     [](E2eBbs& b) {
         chmod(b.bbs.nodedir.c_str(), 0755);
         EXPECT_TRUE(rec::ReadFile(b.bbs.root / "elsewhere") == Area1Tag(b, 7))
             << "the file behind the link changed";
     },
     "Permission denied"},
};

INSTANTIATE_TEST_SUITE_P(Fault, TagListNotWritten, testing::ValuesIn(kWriteFaults),
                         [](const testing::TestParamInfo<WriteFault>& i) {
                             return std::string(i.param.name);
                         });

// A sysop's permissions: the node directory takes no new file, the list
// itself may be written. The list is rewritten in place.
TEST(Fault, ReadOnlyDirectoryWithWritableListSavesTheTags) {
    E2eBbs b(10);
    const std::string old = Area1Tag(b, 7);
    b.bbs.WriteTagList({old, old, old, old});
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    d.drop_dac_override = true;
    ASSERT_EQ(chmod(b.bbs.nodedir.c_str(), 0555), 0);
    ASSERT_TRUE(d.start());
    OperatorView v;
    const int rc = TagTwoAndLeave(d, v);
    chmod(b.bbs.nodedir.c_str(), 0755);
    EXPECT_EQ(rc, 0);
    const std::string list = rec::ReadFile(b.bbs.TagListPath());
    ASSERT_EQ(list.size(), 300u) << "the four old tags and the two new ones";
    EXPECT_EQ(list.substr(150, 50), old);
    EXPECT_EQ(rec::ParseTagRec(list.substr(200, 50)).name, "FILE0001.ZIP");
    EXPECT_EQ(rec::ParseTagRec(list.substr(250, 50)).name, "FILE0002.ZIP");
    EXPECT_FALSE(v.has(kNotSaved)) << v.dump();
}

// A list the door may not read is not replaced by this visit's tags, and
// the operator learns where it is and why.
TEST(Fault, UnreadableListIsLeftAsItWasAndTheOperatorIsTold) {
    E2eBbs b(10);
    const std::string old = Area1Tag(b, 7);
    b.bbs.WriteTagList({old});
    ASSERT_EQ(chmod(b.bbs.TagListPath().c_str(), 0200), 0);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    d.drop_dac_override = true;
    ASSERT_TRUE(d.start());
    OperatorView v;
    const int rc = TagTwoAndLeave(d, v);
    chmod(b.bbs.TagListPath().c_str(), 0644);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(rec::ReadFile(b.bbs.TagListPath()) == old) << "the old list changed";
    const std::string want = b.bbs.TagListPath() + ": Permission denied";
    EXPECT_NE(v.all.find(want), std::string::npos) << v.dump() << v.after;
    EXPECT_NE(v.after.find("taglist.ra could not be read"), std::string::npos) << v.after;
}

} // namespace
