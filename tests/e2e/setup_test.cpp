// The real door as sysops set it up: the operator's keys, a local call on
// standard input and output, errors the operator can read, idle callers.
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

namespace {

bool StillRuns(const DoorProcess& d) {
    int st = 0;
    return waitpid(d.pid, &st, WNOHANG) == 0;
}

}  // namespace

TEST(Setup, OnlyTheOperatorsEscKeyEndsTheVisit) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(d.start());
    std::string c, o;
    d.read_both(c, o);
    // Alt+x and a Ctrl+Up the door has no use for.
    for (const char* keys : {"\x1bx", "\x1b[1;5A", "\x1b[99~"}) {
        ASSERT_EQ(write(d.op.master, keys, std::strlen(keys)), static_cast<ssize_t>(std::strlen(keys)));
        d.read_both(c, o);
        ASSERT_TRUE(StillRuns(d)) << "the door ended after " << testing::PrintToString(keys);
    }
    ASSERT_EQ(write(d.op.master, "\x1b", 1), 1);
    EXPECT_EQ(d.wait(5000), 0);
}
