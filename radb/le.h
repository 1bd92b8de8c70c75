// Little-endian fields of RA record files, read from and written into a
// byte buffer. Every access is bounded by the buffer's size: a field that
// does not lie wholly inside the buffer is not read (the Get helpers return
// false and leave the destination alone) and is never written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace le {

// A read-only view of the bytes of one record or file.
struct Bytes {
    const uint8_t* p = nullptr;
    size_t n = 0;
};

// A writable record buffer.
struct Out {
    uint8_t* p = nullptr;
    size_t n = 0;
};

// True when [off, off + width) lies inside a buffer of `size` bytes.
inline bool Fits(size_t size, size_t off, size_t width) {
    return off <= size && width <= size - off;
}

inline bool GetU8(Bytes b, size_t off, uint8_t* v) {
    if (!Fits(b.n, off, 1)) return false;
    *v = b.p[off];
    return true;
}

inline bool GetU16(Bytes b, size_t off, uint16_t* v) {
    if (!Fits(b.n, off, 2)) return false;
    *v = static_cast<uint16_t>(b.p[off] | (b.p[off + 1] << 8));
    return true;
}

inline bool GetI16(Bytes b, size_t off, int16_t* v) {
    uint16_t u;
    if (!GetU16(b, off, &u)) return false;
    *v = static_cast<int16_t>(u);
    return true;
}

inline bool GetU32(Bytes b, size_t off, uint32_t* v) {
    if (!Fits(b.n, off, 4)) return false;
    *v = static_cast<uint32_t>(b.p[off]) | (static_cast<uint32_t>(b.p[off + 1]) << 8) |
         (static_cast<uint32_t>(b.p[off + 2]) << 16) | (static_cast<uint32_t>(b.p[off + 3]) << 24);
    return true;
}

inline bool GetI32(Bytes b, size_t off, int32_t* v) {
    uint32_t u;
    if (!GetU32(b, off, &u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
}

// A length-prefixed string at `off`: the length byte, clamped to `maxlen`,
// then as many of those characters as lie inside the buffer. `dst` must
// hold maxlen + 1 bytes; it always ends up NUL-terminated. Returns the
// number of characters stored, or -1 (dst untouched) when even the length
// byte lies outside the buffer.
inline int GetPStr(Bytes b, size_t off, char* dst, size_t maxlen) {
    uint8_t len;
    if (!GetU8(b, off, &len)) return -1;
    size_t n = len < maxlen ? len : maxlen;
    size_t avail = b.n - off - 1;
    if (n > avail) n = avail;
    if (n) std::memcpy(dst, b.p + off + 1, n);
    dst[n] = '\0';
    return static_cast<int>(n);
}

inline bool PutU8(Out o, size_t off, uint8_t v) {
    if (!Fits(o.n, off, 1)) return false;
    o.p[off] = v;
    return true;
}

inline bool PutU16(Out o, size_t off, uint16_t v) {
    if (!Fits(o.n, off, 2)) return false;
    o.p[off] = static_cast<uint8_t>(v & 0xFF);
    o.p[off + 1] = static_cast<uint8_t>(v >> 8);
    return true;
}

inline bool PutU32(Out o, size_t off, uint32_t v) {
    if (!Fits(o.n, off, 4)) return false;
    for (int i = 0; i < 4; i++)
        o.p[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    return true;
}

// `n` bytes from src at `off`, the rest of a `width`-byte field zero.
inline bool PutBytes(Out o, size_t off, const void* src, size_t n, size_t width) {
    if (!Fits(o.n, off, width)) return false;
    if (n > width) n = width;
    if (n) std::memcpy(o.p + off, src, n);
    if (width > n) std::memset(o.p + off + n, 0, width - n);
    return true;
}

} // namespace le
