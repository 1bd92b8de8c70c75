// What the fuzz targets share: a failed check traps (libFuzzer reports it
// with the input), a scratch directory made once per process and removed at
// its exit, that directory as the current one while an input runs, and the
// lowest free descriptor, which moves up when a reader leaves one open.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

namespace detail {
inline char scratch[64];
inline int RemoveEntry(const char* p, const struct stat*, int, struct FTW*) {
    return ::remove(p);
}
inline void RemoveScratch() {
    nftw(scratch, RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}
} // namespace detail

// /tmp/qrix-fuzz-<name>.XXXXXX, removed when the process exits (libFuzzer
// ends with exit()). Call once, from the target's own set-up.
inline std::string MakeScratch(const char* name) {
    std::string tmpl = std::string("/tmp/qrix-fuzz-") + name + ".XXXXXX";
    const char* d = mkdtemp(tmpl.data());
    Check(d != nullptr);
    std::snprintf(detail::scratch, sizeof detail::scratch, "%s", d);
    std::atexit(detail::RemoveScratch);
    return std::string(d);
}

inline void WriteBytes(const std::string& path, const void* p, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    if (n) Check(std::fwrite(p, 1, n, f) == n);
    Check(std::fclose(f) == 0);
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    WriteBytes(path, bytes.data(), bytes.size());
}

// The scratch directory as the current one while an input runs; libFuzzer
// names its corpus files relative to the directory it started in.
class InScratch {
  public:
    explicit InScratch(const std::string& dir) {
        static const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        home_ = home;
        Check(home_ >= 0 && chdir(dir.c_str()) == 0);
    }
    ~InScratch() { Check(fchdir(home_) == 0); }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

  private:
    int home_;
};

// The lowest descriptor free now. Targets take it at the start of each
// input and compare at its end: between inputs the fuzzer's symbolizer may
// keep pipes of its own open once it has reported new code reached.
inline int LowestFreeFd() {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    Check(fd >= 0);
    ::close(fd);
    return fd;
}

// A little-endian field of the input; zero when the input ends inside it.
inline uint32_t Le(const uint8_t* d, size_t size, size_t off, int width) {
    if (off + static_cast<size_t>(width) > size) return 0;
    uint32_t v = 0;
    for (int i = 0; i < width; i++)
        v |= static_cast<uint32_t>(d[off + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

} // namespace fuzz
