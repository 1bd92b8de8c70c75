// The operator's failure lines: written at once, or held while a terminal
// screen is up.
#include "platform/notes.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxNotes = 32; // more failures than this are one run gone wrong
constexpr size_t kMaxLine = 512;

bool g_hold = false;
std::vector<std::string>& Held() {
    static std::vector<std::string> v;
    return v;
}

void WriteAll(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t w = ::write(fd, s.data() + off, s.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        off += static_cast<size_t>(w);
    }
}

} // namespace

void OperatorNote(const char* fmt, ...) {
    char buf[kMaxLine];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // A line is a line: no control bytes from a path reach the terminal.
    std::string line;
    for (const char* p = buf; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        line += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    line += '\n';
    if (!g_hold) {
        WriteAll(STDERR_FILENO, line);
        return;
    }
    if (Held().size() < kMaxNotes) Held().push_back(line);
}

void HoldOperatorNotes() {
    g_hold = true;
}

void ReleaseOperatorNotes(int fd) {
    g_hold = false;
    for (const std::string& l : Held())
        WriteAll(fd, l);
    Held().clear();
}
