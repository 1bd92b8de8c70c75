// Stop signals: a flag and a self-pipe so that waits wake at once.
#include "platform/stop.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// A stop sets the flag for code that polls and puts a byte in the pipe for code that waits; only
// ClearStop drains it here, so later waits wake too.
static volatile sig_atomic_t g_stop = 0;
static int g_pipe[2] = {-1, -1};

static void OnStop(int) {
    g_stop = 1;
    if (g_pipe[1] >= 0) {
        char c = 1;
        ssize_t r = write(g_pipe[1], &c, 1);
        (void)r;
    }
}

static void EnsurePipe() {
    if (g_pipe[0] >= 0) return;
    if (pipe(g_pipe) == 0) {
        for (int fd : g_pipe) {
            // Non-blocking, so a full pipe cannot stall the signal handler and ClearStop's read
            // loop ends once the pipe is empty.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
}

void InstallStopSignals() {
    EnsurePipe();
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a closed pipe or socket then fails with EPIPE instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() {
    return g_stop != 0;
}
void RequestStop() {
    EnsurePipe();
    OnStop(0);
}
void ClearStop() {
    g_stop = 0;
    if (g_pipe[0] >= 0) {
        char buf[64];
        while (read(g_pipe[0], buf, sizeof buf) > 0) {
        }
    }
}
int StopFd() {
    EnsurePipe();
    return g_pipe[0];
}
