// The operator's failure lines: written at once, or held while a terminal
// screen is up; the system log takes them where standard error is the
// caller's line; QRIX_LOG gets each one with the time and node directory.
#include "platform/notes.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "platform/caller_line.h"

namespace {

constexpr size_t kMaxNotes = 32; // more failures than this are one run gone wrong
constexpr size_t kMaxLine = 512;

bool g_hold = false;
std::string g_log;   // QRIX_LOG, empty for none
size_t g_logged = 0; // notes sent to the log file and the system log this run
std::vector<std::string>& Held() {
    static std::vector<std::string> v;
    return v;
}

void WriteAll(int fd, const char* p, size_t n) {
    size_t off = 0;
    while (off < n) {
        ssize_t w = ::write(fd, p + off, n - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        off += static_cast<size_t>(w);
    }
}

// A line is a line: no control bytes from a path reach a terminal or a log.
std::string Plain(const char* s) {
    std::string out;
    for (const char* p = s; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    return out;
}

// The node directory the door runs in (the BBS starts it there), read once.
const std::string& NodeDir() {
    static const std::string dir = [] {
        char buf[PATH_MAX];
        return getcwd(buf, sizeof buf) ? Plain(buf) : std::string("?");
    }();
    return dir;
}

// The note without the door's name, which the system log gives already.
const char* Bare(const std::string& note) {
    const char* s = note.c_str();
    return std::strncmp(s, "qrix: ", 6) == 0 ? s + 6 : s;
}

void ToSystemLog(const std::string& note) {
    static bool open = false;
    if (!open) {
        openlog("qrix", LOG_PID, LOG_USER);
        open = true;
    }
    syslog(LOG_ERR, "%s: %s", NodeDir().c_str(), Bare(note));
}

// One line appended to QRIX_LOG in one write, so that the lines of doors on
// other nodes never interleave inside it. The operator's own file: created
// readable by the group at most, never through the caller's line.
void ToLogFile(const std::string& note) {
    if (g_log.empty()) return;
    int fd = ::open(g_log.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0640);
    if (fd < 0) return;
    if (!IsCallerLine(fd)) {
        char stamp[40] = "";
        const time_t now = time(nullptr);
        struct tm tm;
        if (localtime_r(&now, &tm)) strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S %z", &tm);
        const std::string line = std::string(stamp) + " " + NodeDir() + ": " + note + "\n";
        WriteAll(fd, line.data(), line.size());
    }
    ::close(fd);
}

// A note for a descriptor: there, or to the system log when that is the
// caller's line.
void Deliver(int fd, const std::string& note) {
    if (IsCallerLine(fd)) {
        if (g_logged <= kMaxNotes) ToSystemLog(note);
        return;
    }
    const std::string line = note + "\n";
    WriteAll(fd, line.data(), line.size());
}

} // namespace

void SetOperatorLog(const char* path) {
    g_log = path ? path : "";
}

void OperatorNote(const char* fmt, ...) {
    char buf[kMaxLine];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    const std::string note = Plain(buf);
    if (++g_logged <= kMaxNotes) ToLogFile(note);
    if (!g_hold) {
        Deliver(STDERR_FILENO, note);
        return;
    }
    if (Held().size() < kMaxNotes) Held().push_back(note);
}

void HoldOperatorNotes() {
    g_hold = true;
}

void ReleaseOperatorNotes(int fd) {
    g_hold = false;
    for (const std::string& n : Held())
        Deliver(fd, n);
    Held().clear();
}

void OperatorText(const char* text, size_t n) {
    if (IsCallerLine(STDERR_FILENO)) return;
    WriteAll(STDERR_FILENO, text, n);
}
