// The drop file exitinfo.bbs and the BBS configuration config.ra, both only
// read. Each is read whole (as far as the door needs it) and decoded from
// the buffer; a field that the file is too short to hold keeps its default.
#include "door/bbsfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/globals.h"
#include "platform/dosfile.h"
#include "platform/settings.h"
#include "radb/le.h"

namespace {

constexpr size_t kExitInfoLen = 1198; // up to the area word at 1196
constexpr size_t kCfgDirOffset = 3089;

// A length-prefixed text of the drop file: stored only when the length
// byte (clamped to the buffer) and all its characters are in the file.
void TakeText(le::Bytes b, size_t off, char* dst, size_t maxlen) {
    uint8_t len;
    if (!le::GetU8(b, off, &len)) return;
    size_t n = len < maxlen ? len : maxlen;
    if (!le::Fits(b.n, off + 1, n)) return;
    std::memcpy(dst, b.p + off + 1, n);
    dst[n] = '\0';
}

// Copies at most cap - 1 characters of s into dst and ends it.
void Store(char* dst, size_t cap, const std::string& s) {
    size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

void DropTrailingSeparator(std::string& s) {
    if (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
}

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

LockCall g_lock = flock;

// Opens config.ra and takes an exclusive lock on it, so that no other node
// reads it while the door does. Another node holding the lock only delays
// the open: it is retried for about a second; a lock the file system cannot
// take is done without. Returns the descriptor, or -1.
int OpenLocked(const std::string& path) {
    constexpr double kPatience = 1.0;
    double start = Now();
    for (;;) {
        std::string p = FindPath(path);
        // Without blocking: a FIFO there must not hold the door in the open.
        int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return -1;
        }
        if (g_lock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        int e = errno;
        // A file system without locks (some network mounts): the file is
        // read all the same, without the lock.
        if (e != EWOULDBLOCK && e != EINTR) return fd;
        ::close(fd);
        if (Now() - start >= kPatience) {
            errno = EWOULDBLOCK;
            return -1;
        }
        timespec pause{0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

int ExitInfo(char* name, char* location, uint16_t* baud) {
    UniqueFile f(OpenRead("exitinfo.bbs"));
    if (!f) {
        PORT = -1;
        Area = 1;
        return 1;
    }
    uint8_t buf[kExitInfoLen];
    size_t got = std::fread(buf, 1, sizeof buf, f.get());
    le::Bytes b{buf, got};
    le::GetU16(b, 0, baud);
    BAUD = *baud;
    if (*baud == 0) PORT = -1;
    TakeText(b, 241, name, kNameBuf - 1);
    TakeText(b, 277, location, kLocationBuf - 1);
    uint8_t flags;
    if (le::GetU8(b, 676, &flags)) AVT_MODE = static_cast<uint8_t>(flags & 2);
    if (!le::GetI16(b, 1196, &Area)) Area = 1;
    return 0;
}

uint16_t ParseLastCall(const char* t, size_t len) {
    if (len != 8 || t[2] != '-' || t[5] != '-') return 0;
    int v[3];
    for (int f = 0; f < 3; f++) {
        const char a = t[3 * f], b = t[3 * f + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
        v[f] = (a - '0') * 10 + (b - '0');
    }
    const int month = v[0], day = v[1], year = v[2] >= 80 ? 1900 + v[2] : 2000 + v[2];
    if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

uint16_t LastCallDate() {
    constexpr size_t kLastCallOffset = 666;
    UniqueFile f(OpenRead("exitinfo.bbs"));
    if (!f) return 0;
    uint8_t buf[kLastCallOffset + 1 + 8];
    size_t got = std::fread(buf, 1, sizeof buf, f.get());
    char text[9];
    uint8_t len;
    le::Bytes b{buf, got};
    if (!le::GetU8(b, kLastCallOffset, &len) || len != 8) return 0;
    if (le::GetPStr(b, kLastCallOffset, text, 8) != 8) return 0;
    return ParseLastCall(text, 8);
}

void SetConfigLock(LockCall call) {
    g_lock = call ? call : flock;
}

int ReadConfig(char* bbsdir, char* cfgpath, char* FileBasePath) {
    const auto& ra = TheSettings().ra;
    std::string dir = ra ? *ra : std::string(".");
    dir = MapDosPath(dir);
    DropTrailingSeparator(dir);
    Store(bbsdir, kBbsDirBuf, dir);
    std::string cfg = dir + "/config.ra";
    Store(cfgpath, kCfgPathBuf, cfg);
    // A mapped directory that outgrows its buffer cannot be named whole.
    if (cfg.size() > kCfgPathBuf - 1) return 1;

    int fd = OpenLocked(cfg);
    if (fd < 0) return 1;
    uint8_t field[1 + 255];
    ssize_t got = pread(fd, field, sizeof field, static_cast<off_t>(kCfgDirOffset));
    ::close(fd); // also releases the lock
    FileBasePath[0] = '\0';
    if (got <= 0) return 0; // no length byte: FileBasePath stays empty

    char text[kCfgDirMax + 1];
    le::GetPStr(le::Bytes{field, static_cast<size_t>(got)}, 0, text, kCfgDirMax);
    std::string base = MapDosPath(std::string(text));
    DropTrailingSeparator(base);
    // The file database's directory is a path on disk: cut short it would
    // name another directory, so one that does not fit is refused.
    if (base.size() > kBasePathBuf - 1) return 1;
    Store(FileBasePath, kBasePathBuf, base);
    return 0;
}
