// Socket lines: a telnet connection, handed over by the BBS as fd:N or
// accepted by the door's own listener. The common part runs the telnet codec
// on it; here the socket is checked, read and written without waiting (and
// without SIGPIPE), watched for the other side closing, and, being written
// from the driver's own transmit buffer, set to send without Nagle's delay
// when it is TCP.
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/line_backend.h"

namespace {

class SocketLine : public LineBackend {
  public:
    SocketLine(int fd, bool accepted) : fd_(fd), accepted_(accepted) {}
    ~SocketLine() override { Release(); }

    int in_fd() const override { return fd_; }
    int out_fd() const override { return fd_; }
    ssize_t Read(uint8_t* buf, size_t n) override {
        for (;;) {
            const ssize_t r = recv(fd_, buf, n, MSG_DONTWAIT);
            if (r > 0) return r;
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
            return -1; // end of the connection, or reset
        }
    }
    ssize_t Write(const uint8_t* buf, size_t n) override {
        for (;;) {
            // No SIGPIPE for a caller who has gone: the error says it.
            const ssize_t r = send(fd_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (r >= 0) return r;
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            return -1;
        }
    }
    // The other side closing shows at once, even before what it sent last
    // has been read.
    bool Carrier() override { return !lineio::HungUp(fd_, POLLRDHUP); }
    // The end of the connection makes the socket readable: a wait wakes.
    bool CarrierSignalled() const override { return true; }
    bool telnet() const override { return true; }
    bool greets() const override { return accepted_; }

    void Release() override {
        // A descriptor of the BBS's stays open: the BBS holds the connection
        // and takes the caller back. Only the door's own accepted one closes.
        if (accepted_ && fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    bool accepted_;
};

} // namespace

std::unique_ptr<LineBackend> OpenSocketFd(int fd, bool accepted, std::string& why) {
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) {
        why = "descriptor " + std::to_string(fd) + " is not a stream socket";
        if (accepted) close(fd);
        return nullptr;
    }
    int domain = 0;
    len = sizeof domain;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) == 0 &&
        (domain == AF_INET || domain == AF_INET6)) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return std::make_unique<SocketLine>(fd, accepted);
}
