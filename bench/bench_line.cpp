// The line driver's costs: processor time of a door waiting for a key
// through Idle (a socket line and a pty line, 2 s each, as % of one CPU), and
// the write calls that a 2000-byte burst through 0Bh and one Idle costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/line_driver.h"
#include "tests/support/records.h"

namespace {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double WallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A line for the benchmark: a socket pair (arg 0) or a pty (arg 1). peer is
// the far side.
struct BenchLine {
    int peer = -1, near = -1;
    std::unique_ptr<FossilDriver> d;
    explicit BenchLine(int kind) {
        std::string spec;
        if (kind == 0) {
            int sv[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
            near = sv[0];
            peer = sv[1];
            spec = "fd:" + std::to_string(near);
        } else {
            peer = posix_openpt(O_RDWR | O_NOCTTY);
            if (peer < 0 || grantpt(peer) != 0 || unlockpt(peer) != 0) return;
            spec = ptsname(peer);
        }
        rec::ScopedEnv port("QRIX_PORT1", spec);
        d = MakeLineDriver();
        if (d->Int14(0x04, 0, 0) != 0x1954) d.reset();
    }
    ~BenchLine() {
        d.reset();
        if (near >= 0) close(near);
        if (peer >= 0) close(peer);
    }
};

void BM_IdleWait(benchmark::State& state) {
    BenchLine line(static_cast<int>(state.range(0)));
    if (!line.d) {
        state.SkipWithError("no line");
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds(), w0 = WallSeconds();
        // The key loop's wait: nothing arrives for 2 s.
        while (WallSeconds() - w0 < 2.0) {
            line.d->Int14(0x03, 0, 0);
            line.d->Int14(0x0C, 0, 0);
            line.d->Idle(-1, 100);
        }
        cpu += CpuSeconds() - c0;
        wall += WallSeconds() - w0;
    }
    state.counters["cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.SetLabel(state.range(0) == 0 ? "socket" : "pty");
}
BENCHMARK(BM_IdleWait)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Burst2000(benchmark::State& state) {
    BenchLine line(0);
    if (!line.d) {
        state.SkipWithError("no line");
        return;
    }
    char sink[8192];
    uint64_t bytes = 0, writes = 0, bursts = 0;
    for (auto _ : state) {
        const DriverCounters before = line.d->counters();
        for (int i = 0; i < 2000; i++)
            line.d->Int14(0x0B, static_cast<uint8_t>('a' + i % 26), 0);
        line.d->Idle(-1, 0);
        const DriverCounters after = line.d->counters();
        bytes += after.bytes_out - before.bytes_out;
        writes += after.write_calls - before.write_calls;
        bursts++;
        state.PauseTiming();
        size_t got = 0;
        while (got < after.bytes_out - before.bytes_out) {
            ssize_t r = read(line.peer, sink, sizeof sink);
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        state.ResumeTiming();
    }
    state.counters["bytes_per_burst"] =
        bursts ? static_cast<double>(bytes) / static_cast<double>(bursts) : 0;
    state.counters["write_calls_per_burst"] =
        bursts ? static_cast<double>(writes) / static_cast<double>(bursts) : 0;
}
BENCHMARK(BM_Burst2000);

} // namespace
