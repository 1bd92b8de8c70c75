// CRC-32 (IEEE) of the executable and its trailer.
#include "door/crc.h"

#include <cstdio>
#include <cstring>
#include <vector>

uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

static bool ReadAll(const char* path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

static bool HasTrailer(const std::vector<uint8_t>& d) {
    return d.size() >= kCrcTrailer &&
           std::memcmp(&d[d.size() - kCrcTrailer], kCrcMagic, sizeof kCrcMagic) == 0;
}

bool validatecrc(const char* exe_path) {
    std::vector<uint8_t> d;
    if (!ReadAll(exe_path, d) || !HasTrailer(d)) return false;
    size_t body = d.size() - kCrcTrailer;
    const uint8_t* t = &d[body + sizeof kCrcMagic];
    uint32_t want = static_cast<uint32_t>(t[0]) | (static_cast<uint32_t>(t[1]) << 8) |
                    (static_cast<uint32_t>(t[2]) << 16) | (static_cast<uint32_t>(t[3]) << 24);
    return Crc32(d.data(), body) == want;
}

bool StampCrc(const std::string& path) {
    std::vector<uint8_t> d;
    if (!ReadAll(path.c_str(), d)) return false;
    if (HasTrailer(d)) d.resize(d.size() - kCrcTrailer);
    uint32_t c = Crc32(d.data(), d.size());
    d.insert(d.end(), kCrcMagic, kCrcMagic + sizeof kCrcMagic);
    for (int i = 0; i < 4; i++) d.push_back(static_cast<uint8_t>(c >> (8 * i)));
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    bool ok = std::fwrite(d.data(), 1, d.size(), f) == d.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}
