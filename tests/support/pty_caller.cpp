/*
 * Runs the door program as a child process and plays the caller and the operator from outside.
 * start() prepares the line, environment and limits, then forks and executes the program; send and
 * the read functions work on this side's descriptors. Line and console are named to the child
 * through environment variables. Reads poll in short steps and end on silence or a time limit, so
 * they do not depend on the door closing its end. wait() collects the exit status and forgets the
 * process id, which keeps the destructor from killing a process already reaped.
 */
#include "tests/support/pty_caller.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifndef QRIX_BINARY
// A fallback: the build may define its own path.
#define QRIX_BINARY "build/qrix"
#endif

namespace {
using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so the limits below hold.
int MsSince(Clock::time_point t) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}
} // namespace

Pty::Pty() {
    int& s = slave;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    char name[256];
    if (openpty(&master, &s, name, nullptr, &ws) != 0) return;
    slave_path = name;
    struct termios t;
    if (tcgetattr(s, &t) == 0) {
        // Raw mode passes bytes unchanged: no echo, no line buffering, no CR and LF translation.
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
    }
    // A program started later must not inherit these: a spare copy of the master would keep the
    // line up after close_master.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty() {
    close_master();
}

void Pty::close_master() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    // Marks both as closed, so the destructor can call this again after hang_up without closing a
    // descriptor twice.
    master = slave = -1;
}

// True means the descriptor can still be read, not that bytes came: a timeout returns true with
// `out` unchanged, so drain compares sizes. End of file returns false.
bool ReadSome(int fd, std::string& out, int timeout_ms) {
    struct pollfd p {
        fd, POLLIN, 0
    };
    int r = poll(&p, 1, timeout_ms);
    if (r <= 0) return r == 0;
    char buf[8192];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

DoorProcess::DoorProcess() : binary(QRIX_BINARY) {}

DoorProcess::~DoorProcess() {
    // wait() sets `pid` to -1 once the child is collected, so only a door still to be reaped is
    // killed here.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (sock >= 0) close(sock);
}

namespace {

// A TCP connection to itself over loopback: pair[0] the caller's end,
// pair[1] the door's, every buffer `buf` bytes, the receive buffers set
// before the connection opens so that the windows are that small from the
// start.
bool TcpPair(int pair[2], int buf) {
    const int lst = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (lst < 0) return false;
    setsockopt(lst, SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf); // inherited by the accepted end
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // No port is given, so the system chooses one and getsockname tells which, for the connect
    // below. The listen queue lets that connect complete before accept is called, so one thread
    // can do both ends.
    bool ok = bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(lst, 1) == 0 &&
              getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    // pair[1] is written only if this socket is made, so the array must come in holding -1.
    pair[0] = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (pair[0] >= 0) {
        setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
        setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
        ok = connect(pair[0], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        pair[1] = ok ? accept(lst, nullptr, nullptr) : -1;
        if (pair[1] >= 0) setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    }
    // The listener was needed only to make the connection, which stands without it.
    close(lst);
    if (pair[0] >= 0 && pair[1] >= 0) return true;
    if (pair[0] >= 0) close(pair[0]);
    return false;
}

} // namespace

bool DoorProcess::start() {
    int pair[2] = {-1, -1};
    if (line == LineKind::kSocket &&
        !(tcp_buffer > 0 ? TcpPair(pair, tcp_buffer)
                         : socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0))
        return false;
    // The environment is built from nothing, so the test's own settings do not reach the door,
    // apart from TMPDIR and what `env` adds.
    std::vector<std::string> envs = {"PATH=/usr/bin:/bin", "TERM=xterm", "LANG=C.UTF-8"};
    if (const char* tmp = std::getenv("TMPDIR")) envs.push_back(std::string("TMPDIR=") + tmp);
    switch (line) {
    case LineKind::kDevice:
        envs.push_back("QRIX_PORT1=" + caller.slave_path);
        break;
    case LineKind::kStdio:
        envs.push_back("QRIX_PORT1=stdio");
        break;
    case LineKind::kSocket:
        // The child puts its end of the pair on descriptor 3, the number named here.
        envs.push_back("QRIX_PORT1=fd:3");
        break;
    case LineKind::kNone:
        break;
    }
    if (operator_console) envs.push_back("QRIX_CONSOLE=" + op.slave_path);
    for (auto& [k, v] : env)
        envs.push_back(k + "=" + v);

    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // A new session has no controlling terminal, so the slave opened below can become it; this
        // has to come first.
        setsid();
        int nul = open("/dev/null", O_RDWR);
        if (line == LineKind::kStdio || (std_on_line && line == LineKind::kDevice)) {
            int s = open(caller.slave_path.c_str(), O_RDWR); // becomes the controlling tty
            dup2(s, 0);
            dup2(s, 1);
            if (std_on_line) dup2(s, 2);
            if (s > 2) close(s);
        } else {
            dup2(nul, 0);
            dup2(nul, 1);
        }
        if (line == LineKind::kSocket) {
            dup2(pair[1], 3);
            close(pair[0]);
            if (pair[1] != 3) close(pair[1]);
        }
        // Opened after the line's descriptors are in place, so the file takes stderr even when
        // `std_on_line` gave it to the line. A relative path is resolved before the change of
        // directory below.
        if (!stderr_path.empty()) {
            int e = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (e >= 0) {
                dup2(e, 2);
                close(e);
            }
        }
        // A relative `binary` is looked up from here, since execve comes later. Status 126 tells
        // this failure from 127, a failed exec.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // A negative limit means none is set. With the signal ignored, a write past the limit
        // fails with EFBIG instead of ending the door.
        if (fsize_limit >= 0) {
            struct rlimit rl {
                static_cast<rlim_t>(fsize_limit), static_cast<rlim_t>(fsize_limit)
            };
            setrlimit(RLIMIT_FSIZE, &rl);
            // Both survive exec; a shell's ulimit -f leaves the signal at
            // its default, which ends the process.
            signal(SIGXFSZ, fsize_signal ? SIG_DFL : SIG_IGN);
        }
        if (as_limit >= 0) {
            struct rlimit rl {
                static_cast<rlim_t>(as_limit), static_cast<rlim_t>(as_limit)
            };
            setrlimit(RLIMIT_AS, &rl);
        }
        if (nofile_limit >= 0) {
            // Only the descriptors a BBS hands over stay: the door's count
            // starts from them.
            for (int fd = line == LineKind::kSocket ? 4 : 3; fd < 1024; fd++)
                close(fd);
            struct rlimit rl {
                static_cast<rlim_t>(nofile_limit), static_cast<rlim_t>(nofile_limit)
            };
            setrlimit(RLIMIT_NOFILE, &rl);
        }
        // Out of the bounding set, the right is gone after exec even for root.
        if (drop_dac_override) {
            // Both are dropped because the second alone would still let root read files whatever
            // their mode.
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        }
        // Holds the door back until the test writes a byte or closes the other end; an interrupted
        // read is tried again.
        if (start_gate >= 0) {
            char go;
            while (read(start_gate, &go, 1) < 0 && errno == EINTR) {
            }
        }
        // The arrays only point into `binary`, `args` and `envs`, which must stay unchanged until
        // execve.
        std::vector<char*> argv, envp;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : envs)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(binary.c_str(), argv.data(), envp.data());
        // _exit skips the exit handlers and the buffered output copied from the test by fork.
        _exit(127);
    }
    if (line == LineKind::kSocket) {
        // With this copy closed, the door's exit reads as end of file on `sock`.
        close(pair[1]);
        sock = pair[0];
        fcntl(sock, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

void DoorProcess::send(std::string_view bytes) {
    int fd = caller_fd();
    // Writes may be partial, so the rest is sent again. Any error but an interruption gives up
    // without telling the caller.
    while (!bytes.empty() && fd >= 0) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::string DoorProcess::drain(int fd, int quiet_ms, int max_ms) {
    std::string out;
    auto t0 = Clock::now();
    auto last = Clock::now();
    // Each round waits up to 20 ms. With quiet_ms at 200, reading stops once 200 ms pass without a
    // byte; steady output runs on to max_ms.
    while (fd >= 0 && MsSince(t0) < max_ms) {
        size_t before = out.size();
        if (!ReadSome(fd, out, 20)) break;
        if (out.size() != before)
            last = Clock::now();
        else if (MsSince(last) >= quiet_ms)
            break;
    }
    return out;
}

std::string DoorProcess::read_caller(int quiet_ms, int max_ms) {
    return drain(caller_fd(), quiet_ms, max_ms);
}

std::string DoorProcess::read_operator(int quiet_ms, int max_ms) {
    return drain(op.master, quiet_ms, max_ms);
}

// Watches both screens at once: drained in turn, the one left waiting could fill up and block the
// door. Silence is counted over the two together.
void DoorProcess::read_both(std::string& to_caller, std::string& to_op, int quiet_ms, int max_ms) {
    auto t0 = Clock::now();
    auto last = Clock::now();
    bool c_open = caller_fd() >= 0, o_open = operator_console && op.master >= 0;
    while ((c_open || o_open) && MsSince(t0) < max_ms) {
        // poll skips a negative descriptor, so a side that has closed drops out while the other
        // goes on.
        struct pollfd p[2] = {{c_open ? caller_fd() : -1, POLLIN, 0},
                              {o_open ? op.master : -1, POLLIN, 0}};
        int r = poll(p, 2, 20);
        if (r < 0 && errno != EINTR) break;
        bool got = false;
        char buf[8192];
        for (int i = 0; i < 2; i++) {
            // A hang-up is read as well, because bytes may still be waiting before the end; the
            // side is closed only when read says so.
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? to_caller : to_op).append(buf, static_cast<size_t>(n));
                got = true;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                (i == 0 ? c_open : o_open) = false;
            }
        }
        if (got)
            last = Clock::now();
        else if (MsSince(last) >= quiet_ms)
            break;
    }
}

// Returns the exit status, -2 when a signal ended the door, or -1 when there is no process or the
// time ran out and it was killed.
int DoorProcess::wait(int timeout_ms, bool read_caller) {
    if (pid <= 0) return -1;
    auto t0 = Clock::now();
    std::string sink;
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            pid = -1;
            if (WIFEXITED(st)) return WEXITSTATUS(st);
            return -2;
        }
        if (MsSince(t0) >= timeout_ms) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
            return -1;
        }
        // Keep the ptys drained so that the door never blocks on them.
        if (operator_console && op.master >= 0) ReadSome(op.master, sink, 0);
        // What is read here is thrown away. Without `read_caller` the caller's bytes stay for the
        // test to read.
        if (read_caller && caller_fd() >= 0) ReadSome(caller_fd(), sink, 0);
        sink.clear();
        usleep(10000);
    }
}

// Closes this side of the line as a caller dropping off would. The -1 keeps the destructor from
// closing the socket again.
void DoorProcess::hang_up() {
    if (line == LineKind::kSocket) {
        if (sock >= 0) close(sock);
        sock = -1;
    } else {
        caller.close_master();
    }
}

// Turns on line editing, echo, signal keys, flow control and CR/LF translation, which the raw mode
// of the constructor had off.
bool CookedPty(Pty& p) {
    struct termios t;
    if (tcgetattr(p.slave, &t) != 0) return false;
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    return tcsetattr(p.slave, TCSANOW, &t) == 0;
}

// Compares the four flag words only; the control characters are left out.
bool SameTermios(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag;
}

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is left at 0, so the system picks a free one. Nothing holds it after the close, so
    // it is best used soon.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}
