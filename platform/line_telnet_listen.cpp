// The door's own telnet listener: it listens on the address it is given,
// waits (bounded, and ended by a stop signal) for one caller, accepts that
// caller, closes the listening socket and goes on as a socket line that
// opens the telnet negotiation itself.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

} // namespace

std::unique_ptr<LineBackend> OpenTelnetListener(const char* host, const char* port, int wait_ms,
                                                std::string& why) {
    int lfd = Listen(host, port, why);
    if (lfd < 0) return nullptr;
    const long long deadline = NowMs() + wait_ms;
    int cfd = -1;
    while (cfd < 0) {
        if (StopRequested()) {
            why.clear();
            close(lfd);
            return nullptr;
        }
        long long left = deadline - NowMs();
        if (left <= 0) {
            why = std::string("no caller on ") + host + ":" + port + " within " +
                  std::to_string(wait_ms / 1000) + " s";
            close(lfd);
            return nullptr;
        }
        pollfd p[2] = {{lfd, POLLIN, 0}, {StopFd(), POLLIN, 0}};
        int n = poll(p, StopFd() >= 0 ? 2 : 1, static_cast<int>(left < 1000 ? left : 1000));
        if (n < 0 && errno != EINTR) {
            why = std::string("waiting for a caller: ") + std::strerror(errno);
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
    close(lfd);
    return OpenSocketFd(cfd, true, why);
}
