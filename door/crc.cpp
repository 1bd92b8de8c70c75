// CRC-32 (IEEE) of the executable and its trailer, computed by libdeflate.
#include "door/crc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <libdeflate.h>

// libdeflate's CRC-32 is this polynomial with the same pre- and
// post-inversion (zlib's value), so a value continues from the last one; it
// runs at memory speed with the processor's carry-less multiply.
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc) {
    return libdeflate_crc32(crc, data, n);
}

static bool ReadAll(const char* path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

static bool HasTrailer(const std::vector<uint8_t>& d) {
    return d.size() >= kCrcTrailer &&
           std::memcmp(&d[d.size() - kCrcTrailer], kCrcMagic, sizeof kCrcMagic) == 0;
}

int CheckCrc(const char* exe_path, int* err) {
    *err = 0;
    // Opened without blocking and checked to be a regular file; read in
    // fixed blocks, so that the check needs no memory it could fail to get.
    int fd = exe_path ? ::open(exe_path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (fd < 0) {
        *err = exe_path ? errno : ENOENT;
        return kCrcUnreadable;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *err = EINVAL; // not a file that can be checked
        ::close(fd);
        return kCrcUnreadable;
    }
    if (st.st_size < static_cast<off_t>(kCrcTrailer)) {
        ::close(fd);
        return kCrcChanged;
    }
    const uint64_t body = static_cast<uint64_t>(st.st_size) - kCrcTrailer;
    static uint8_t block[16384];
    uint32_t crc = 0;
    uint64_t at = 0;
    int result = kCrcOk;
    while (at < body) {
        size_t want = body - at < sizeof block ? static_cast<size_t>(body - at) : sizeof block;
        ssize_t r = ::pread(fd, block, want, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            *err = r < 0 ? errno : EIO;
            result = kCrcUnreadable;
            break;
        }
        crc = Crc32(block, static_cast<size_t>(r), crc);
        at += static_cast<uint64_t>(r);
    }
    uint8_t t[kCrcTrailer];
    if (result == kCrcOk) {
        ssize_t r = ::pread(fd, t, sizeof t, static_cast<off_t>(body));
        if (r != static_cast<ssize_t>(sizeof t)) {
            *err = r < 0 ? errno : EIO;
            result = kCrcUnreadable;
        }
    }
    ::close(fd);
    if (result != kCrcOk) return result;
    if (std::memcmp(t, kCrcMagic, sizeof kCrcMagic) != 0) return kCrcChanged;
    const uint8_t* c = t + sizeof kCrcMagic;
    const uint32_t want = static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 8) |
                          (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[3]) << 24);
    return crc == want ? kCrcOk : kCrcChanged;
}

bool validatecrc(const char* exe_path) {
    int err = 0;
    return CheckCrc(exe_path, &err) == kCrcOk;
}

bool StampCrc(const std::string& path) {
    std::vector<uint8_t> d;
    if (!ReadAll(path.c_str(), d)) return false;
    if (HasTrailer(d)) d.resize(d.size() - kCrcTrailer);
    uint32_t c = Crc32(d.data(), d.size());
    d.insert(d.end(), kCrcMagic, kCrcMagic + sizeof kCrcMagic);
    for (int i = 0; i < 4; i++)
        d.push_back(static_cast<uint8_t>(c >> (8 * i)));
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    bool ok = std::fwrite(d.data(), 1, d.size(), f) == d.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}
