// The caller's line known by the file behind a descriptor: any descriptor on
// the same pty, socket or pipe is the line, whatever its number or the name
// it was opened by, and nothing else is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/caller_line.h"
#include "tests/support/pty_caller.h"

namespace {

struct Fds {
    std::vector<int> v;
    int add(int fd) {
        v.push_back(fd);
        return fd;
    }
    ~Fds() {
        for (int fd : v)
            if (fd >= 0) close(fd);
    }
};

TEST(CallerLine, KnownByTheFileBehindTheDescriptor) {
    Pty line, other;
    Fds fds;
    int sock[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sock), 0);
    fds.add(sock[0]);
    fds.add(sock[1]);
    ForgetCallerLines();
    EXPECT_FALSE(IsCallerLine(line.slave)) << "nothing is marked yet";
    MarkCallerLine(line.slave);
    MarkCallerLine(sock[0]);

    const struct {
        const char* what;
        int fd;
        bool line;
    } cases[] = {
        {"the marked pty", line.slave, true},
        {"a copy of its descriptor", fds.add(dup(line.slave)), true},
        {"the same pty opened by its name", fds.add(open(line.slave_path.c_str(), O_RDWR)), true},
        {"another pty", other.slave, false},
        {"the marked socket", sock[0], true},
        {"a copy of the socket", fds.add(dup(sock[0])), true},
        {"the socket's other end", sock[1], false},
        {"/dev/null", fds.add(open("/dev/null", O_RDWR)), false},
        {"a closed descriptor", 1000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCallerLine(c.fd), c.line) << c.what;

    // A device marked by its name before anything opens it.
    ForgetCallerLines();
    MarkCallerLinePath(other.slave_path.c_str());
    EXPECT_TRUE(IsCallerLine(other.slave));
    EXPECT_FALSE(IsCallerLine(line.slave));
    ForgetCallerLines();
    EXPECT_FALSE(IsCallerLine(other.slave)) << "a local call has no line";
}

} // namespace
