// The real door started as a BBS starts it, with a test playing the caller
// on a pty (or a socket) and, optionally, a second pty as the operator's
// terminal. Both sides' bytes can be fed to independent emulators.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

// A pty pair: the test holds the master, the door gets the slave.
struct Pty {
    int master = -1;
    int slave = -1; // kept open so that the pty's device stays
    std::string slave_path;
    Pty(); // 80x25, raw on the slave side until the door sets it
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    void close_master();
};

enum class LineKind {
    kDevice, // QRIX_PORT1 names the caller's pty slave
    kStdio,  // standard input and output are the caller's pty (QRIX_PORT1=stdio)
    kSocket, // QRIX_PORT1=fd:3, one end of a socket pair
    kNone,   // no line: local mode
};

class DoorProcess {
  public:
    std::string binary;                     // the door (QRIX_BINARY by default)
    std::vector<std::string> args;          // after the program name
    std::map<std::string, std::string> env; // added to a minimal environment
    std::string cwd;
    LineKind line = LineKind::kDevice;
    bool operator_console = true; // a second pty as QRIX_CONSOLE
    std::string stderr_path;      // the door's standard error (inherited when empty)
    long fsize_limit = -1;        // RLIMIT_FSIZE in bytes, SIGXFSZ ignored (a full disk)
    bool fsize_signal = false;    // with fsize_limit: SIGXFSZ left at its default (ulimit -f)
    // Standard input, output and error all on the caller's pty, as EleBBS
    // starts a door (kStdio, or kDevice naming that pty).
    bool std_on_line = false;
    long as_limit = -1;             // RLIMIT_AS in bytes
    long nofile_limit = -1;         // RLIMIT_NOFILE: descriptors the door may hold
    bool drop_dac_override = false; // root loses its right to read and write past file modes
    int start_gate = -1;            // the door waits for one byte on it before exec
    // kSocket over a loopback TCP connection instead of a socket pair, with
    // both sides' buffers this small (bytes): windows that fill. 0: the
    // socket pair.
    int tcp_buffer = 0;

    Pty caller;    // the caller's pty (kDevice, kStdio)
    Pty op;        // the operator's terminal
    int sock = -1; // the caller's end of the socket pair (kSocket)
    pid_t pid = -1;

    DoorProcess();
    ~DoorProcess(); // kills the door if it still runs

    bool start();
    // The caller's side of the line (pty master or socket).
    int caller_fd() const { return line == LineKind::kSocket ? sock : caller.master; }
    void send(std::string_view bytes);
    // Everything that arrives until nothing more came for quiet_ms (or
    // max_ms passed). From the caller's line or the operator's terminal.
    std::string read_caller(int quiet_ms = 300, int max_ms = 5000);
    std::string read_operator(int quiet_ms = 300, int max_ms = 5000);
    // Reads both sides until both are quiet.
    void read_both(std::string& to_caller, std::string& to_op, int quiet_ms = 300,
                   int max_ms = 8000);
    // Waits for the door to end: its exit code, or -1 on time-out (then it is
    // killed), -2 when it died of a signal. The operator's terminal is read
    // meanwhile, and the caller's line too unless read_caller is false (a
    // caller who stopped reading).
    int wait(int timeout_ms = 5000, bool read_caller = true);
    // The caller hangs up: the pty master or the socket is closed.
    void hang_up();

  private:
    std::string drain(int fd, int quiet_ms, int max_ms);
};

// Reads what is available on fd within timeout_ms (appended to out); false
// on end of file or error.
bool ReadSome(int fd, std::string& out, int timeout_ms);
// Sets the pty as a login shell or a telnet daemon leaves it: cooked,
// echoing, with signal keys; false when the settings cannot be changed.
bool CookedPty(Pty& p);
// The four mode words of two terminal settings are the same.
bool SameTermios(const struct termios& a, const struct termios& b);
// A loopback TCP port that was free a moment ago.
int FreeLoopbackPort();
