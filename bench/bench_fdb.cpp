// The header reader against a plain sequential read of the same file: a
// 65,535-record header file in which only the last 500 records are offered.
// Target: the door's read takes at most twice the plain read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "door/globals.h"
#include "radb/fdb.h"

namespace {

constexpr int kRecords = 65535;
constexpr int kOffered = 500;
constexpr double kRatioTarget = 2.0;

void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The benchmark's file database, made once and removed at exit.
struct BenchBase {
    std::string root, base, hdr;
    BenchBase() {
        const char* t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/qrix-bench-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        base = root + "/FILES";
        std::string hdrdir = base + "/hdr";
        if (mkdir_p(base) != 0 || mkdir_p(hdrdir) != 0) std::abort();
        hdr = hdrdir + "/fdb1.hdr";
        FILE* f = std::fopen(hdr.c_str(), "wb");
        if (!f) std::abort();
        unsigned char rec[kHdrRecord];
        for (int k = 0; k < kRecords; k++) {
            std::fill(rec, rec + sizeof rec, 0);
            int len = std::snprintf(reinterpret_cast<char*>(rec + 1), 13, "F%05d.ZIP", k);
            rec[0] = static_cast<unsigned char>(len);
            Put32(rec + 13, static_cast<uint32_t>(k) * 100);
            rec[71] = k < kRecords - kOffered ? 1 : 4; // hidden, then offered
            Put32(rec + 170, static_cast<uint32_t>(k));
            std::fwrite(rec, 1, sizeof rec, f);
        }
        std::fclose(f);
    }
    ~BenchBase() {
        unlink(hdr.c_str());
        rmdir((base + "/hdr").c_str());
        rmdir(base.c_str());
        rmdir(root.c_str());
    }
    static int mkdir_p(const std::string& d) { return ::mkdir(d.c_str(), 0755); }
};

BenchBase& Base() {
    static BenchBase b;
    return b;
}

size_t PlainRead(const std::string& path) {
    static char buf[1 << 16];
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    size_t total = 0;
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        total += static_cast<size_t>(n);
    ::close(fd);
    return total;
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_PlainRead_65535(benchmark::State& state) {
    const std::string& path = Base().hdr;
    PlainRead(path); // into the page cache, as for the door's read
    double ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        size_t n = PlainRead(path);
        ms += Ms(std::chrono::steady_clock::now() - t0);
        benchmark::DoNotOptimize(n);
        if (n != static_cast<size_t>(kRecords) * kHdrRecord) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.counters["plain_ms"] = ms / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * kHdrRecord);
}
BENCHMARK(BM_PlainRead_65535)->Unit(benchmark::kMillisecond);

// The door's read; a plain read of the same file runs beside it in every
// iteration (outside the measured time) so that the ratio compares the two
// under the same conditions.
void BM_ReadFdb_65535(benchmark::State& state) {
    static FileEntry files[MAX_FILES];
    BenchBase& b = Base();
    Area = 1;
    PlainRead(b.hdr);
    double fdb_ms = 0, plain_ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int16_t n = ReadFdb(b.base.c_str(), files);
        fdb_ms += Ms(std::chrono::steady_clock::now() - t0);
        benchmark::DoNotOptimize(n);
        if (n != kOffered || static_cast<uint16_t>(files[0].RecNo) != kRecords - kOffered) {
            state.SkipWithError("wrong entries");
            break;
        }
        state.PauseTiming();
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlainRead(b.hdr));
        plain_ms += Ms(std::chrono::steady_clock::now() - t1);
        state.ResumeTiming();
    }
    double it = static_cast<double>(state.iterations());
    state.counters["fdb_ms"] = fdb_ms / it;
    state.counters["plain_ms"] = plain_ms / it;
    state.counters["ratio"] = plain_ms > 0 ? fdb_ms / plain_ms : 0;
    state.counters["ratio_target"] = kRatioTarget;
    state.counters["within_target"] = plain_ms > 0 && fdb_ms / plain_ms <= kRatioTarget ? 1 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecords * kHdrRecord);
}
BENCHMARK(BM_ReadFdb_65535)->Unit(benchmark::kMillisecond);

} // namespace
