// The door's executable: sets up the real console, line and BIOS stand-in,
// runs the main flow, and puts the terminals back on every way out.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "door/door_main.h"
#include "platform/bios.h"
#include "platform/caller_line.h"
#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "platform/line_driver.h"
#include "platform/linux_bios.h"
#include "platform/notes.h"
#include "platform/settings.h"
#include "platform/stop.h"
#include "platform/term_console.h"

static void OnFatal(int sig) {
    RestoreLinesOnExit();
    RestoreTerminalOnExit();
    signal(sig, SIG_DFL);
    raise(sig);
}

namespace {

int Run(int argc, char** argv) {
    static char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n < 0) n = 0;
    exe[n] = 0;

    // Standard input, output and error open, if only on /dev/null, so that
    // no file the door opens later takes their numbers and gets their bytes.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int nul = open("/dev/null", O_RDWR);
            if (nul >= 0 && nul != fd) close(nul);
        }

    InstallStopSignals();
    // Ctrl-C and Ctrl-Break never end the door; ignored from the start so that
    // the terminal library does not take them over before the door's own
    // handler is installed.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    // A file-size limit is a write that fails (EFBIG), which the tag list's
    // writer answers as any failed write, not the end of the process.
    signal(SIGXFSZ, SIG_IGN);
    // Every other signal that would end the door puts both terminals back
    // first (SIGHUP and SIGTERM end the visit, above; SIGPIPE is ignored).
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGUSR1,
                    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT})
        signal(sig, OnFatal);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        signal(sig, OnFatal);

    // Read once; everything below takes them from here.
    SetSettings(ReadSettings(argc, argv));
    const Settings& cfg = TheSettings();
    bool stdio_is_line = cfg.arg && PortIsStdio(cfg.port);
    // What the port names is the caller's line from the start: neither the
    // operator's terminal nor the place for the operator's lines.
    bool line_marked = cfg.arg && cfg.port >= 1;
    if (line_marked) MarkPortAsCallerLine(cfg.port);
    std::unique_ptr<Console> console = MakeLocalConsole(stdio_is_line);
    std::unique_ptr<FossilDriver> line = MakeLineDriver();
    auto bios = std::make_unique<LinuxBios>(console.get(), console->key_fd());
    SetConsole(console.get());
    SetFossil(line.get());
    SetBios(bios.get());

    DoorHost host;
    host.exe_path = exe;
#ifdef QRIX_NO_SELF_CHECK
    host.check_crc = false; // a build that measures what the check costs, never shipped
#endif
    host.settings_read = true;
    // A local call: no line opens, so what was kept for it is the
    // operator's; standard input and output, a terminal, are the console.
    host.local_console = [&]() {
        if (!line_marked) return false;
        line_marked = false;
        stdio_is_line = false;
        ForgetCallerLines();
        std::unique_ptr<Console> local = MakeLocalConsole(false);
        if (!local->has_terminal()) return false;
        SetBios(nullptr);
        SetConsole(nullptr);
        console->shutdown();
        console = std::move(local);
        bios = std::make_unique<LinuxBios>(console.get(), console->key_fd());
        SetConsole(console.get());
        SetBios(bios.get());
        return true;
    };
    door_main(argc, argv, host);

    SetFossil(nullptr);
    SetBios(nullptr);
    line.reset();
    console->shutdown();
    SetConsole(nullptr);
    RestoreLinesOnExit();
    RestoreTerminalOnExit();
    return 0;
}

} // namespace

// Nothing may leave the door by an exception: memory or descriptors that
// cannot be had end the visit here, with the terminals put back and exit
// code 0 as on every other way out.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        RestoreLinesOnExit();
        RestoreTerminalOnExit();
        ReleaseOperatorNotes(STDERR_FILENO);
        OperatorNote("qrix: %s: the door cannot go on.", e.what());
    } catch (...) {
        RestoreLinesOnExit();
        RestoreTerminalOnExit();
        ReleaseOperatorNotes(STDERR_FILENO);
        OperatorNote("qrix: the door cannot go on.");
    }
    return 0;
}
