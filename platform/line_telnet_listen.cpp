// The door's own telnet listener: it listens on the address it is given,
// waits (bounded, and ended by a stop signal or the operator's Esc) for one
// caller, accepts that caller, closes the listening socket and goes on as a
// socket line that opens the telnet negotiation itself. While it waits, the
// operator's screen says what for and how long still; the operator's other
// keys are dropped, so that none is left over for the visit.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/line_backend.h"
#include "platform/stop.h"

namespace {

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int Listen(const char* host, const char* port, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(host[0] ? host : nullptr, port, &hints, &res);
    if (rc != 0) {
        why = std::string("telnet address ") + host + ":" + port + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    int err = 0;
    for (addrinfo* a = res; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1) == 0) break;
        err = errno;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    if (fd < 0)
        why = std::string("cannot listen on ") + host + ":" + port + ": " + std::strerror(err);
    return fd;
}

// The row of the operator's screen that tells of the wait.
constexpr int kWaitRow = 12;

// The wait on the operator's screen: the address, the time left, the way
// out. The address is shown as text, never as terminal codes.
void ShowWait(Console& con, const char* host, const char* port, long long left_ms) {
    const long long s = (left_ms + 999) / 1000;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Waiting for a telnet caller on %s:%s - %lld:%02lld left. Esc: no caller.", host,
                  port, s / 60, s % 60);
    const int len = static_cast<int>(std::strlen(line));
    const int from = len < Screen::W ? (Screen::W - len) / 2 : 0;
    for (int x = 0; x < Screen::W; x++) {
        const int i = x - from;
        unsigned char c = i >= 0 && i < len ? static_cast<unsigned char>(line[i]) : ' ';
        if (c < 0x20 || c == 0x7F) c = '?';
        con.scr.at(x, kWaitRow - 1) = Cell{c, 0x07};
    }
    con.present();
}

void ClearWait(Console& con) {
    for (int x = 0; x < Screen::W; x++)
        con.scr.at(x, kWaitRow - 1) = Cell{' ', 0x07};
    con.present();
}

// Takes every key the operator typed: true when one of them was Esc.
bool OperatorEsc(Console& con) {
    bool esc = false;
    for (int k = con.poll_key(), n = 0; k >= 0 && n < 4096; k = con.poll_key(), n++)
        esc = esc || k == 27;
    return esc;
}

} // namespace

std::unique_ptr<LineBackend> OpenTelnetListener(const char* host, const char* port, int wait_ms,
                                                std::string& why) {
    int lfd = Listen(host, port, why);
    if (lfd < 0) return nullptr;
    const long long deadline = NowMs() + wait_ms;
    // Only an operator's terminal is asked for keys: a console without one
    // has no operator to type them.
    Console& con = TheConsole();
    const bool op = con.has_terminal();
    int cfd = -1;
    while (cfd < 0) {
        if (StopRequested()) {
            why.clear();
            if (op) ClearWait(con);
            close(lfd);
            return nullptr;
        }
        long long left = deadline - NowMs();
        if (left <= 0 || (op && OperatorEsc(con))) {
            why = std::string("no caller on ") + host + ":" + port +
                  (left <= 0 ? " within " + std::to_string(wait_ms / 1000) + " s"
                             : std::string(": the operator pressed Esc"));
            if (op) ClearWait(con);
            close(lfd);
            return nullptr;
        }
        if (op) ShowWait(con, host, port, left);
        // Woken by a caller, a stop, an operator's key, or the next second
        // of the countdown.
        pollfd p[3] = {
            {lfd, POLLIN, 0}, {StopFd(), POLLIN, 0}, {op ? con.key_fd() : -1, POLLIN, 0}};
        const long long tick = left % 1000 ? left % 1000 : 1000;
        int n = poll(p, 3, static_cast<int>(tick));
        if (n < 0 && errno != EINTR) {
            why = std::string("waiting for a caller: ") + std::strerror(errno);
            if (op) ClearWait(con);
            close(lfd);
            return nullptr;
        }
        if (n > 0 && (p[0].revents & POLLIN)) {
            cfd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
            if (cfd < 0 && errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                why = std::string("accepting the caller: ") + std::strerror(errno);
                close(lfd);
                return nullptr;
            }
        }
    }
    if (op) ClearWait(con);
    close(lfd);
    return OpenSocketFd(cfd, true, why);
}
