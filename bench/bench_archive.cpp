// Listing a 1,000-entry archive as V does: ZIP (its central directory), tar
// under gzip (read through) and 7z, each made once by libarchive's writer.
// Figures: the time of one listing, and of the first in the process, which
// loads the archive library. Target: a listing well inside the 2-second
// bound the door sets, under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "radb/archive.h"
#include "tests/support/archives.h"
#include "tests/support/records.h"

namespace {

constexpr int kEntries = 1000;

struct Archives {
    rec::TempDir dir;
    std::string path[3];
    Archives() {
        std::vector<arc::Member> m;
        for (int i = 0; i < kEntries; i++) {
            char name[40];
            std::snprintf(name, sizeof name, "DIR%d/FILE%d.DAT", i % 20, i);
            m.push_back(
                {name,
                 std::string(static_cast<size_t>(100 + i % 400), static_cast<char>('a' + i % 26)),
                 946684800 + i});
        }
        const char* fmt[3] = {"zip", "ustar", "7zip"};
        const char* filter[3] = {"", "gzip", ""};
        for (int k = 0; k < 3; k++) {
            const char name[2] = {static_cast<char>('A' + k), 0};
            path[k] = dir / name;
            if (!arc::Write(path[k], fmt[k], filter[k], m)) std::abort();
        }
    }
};

const Archives& TheArchives() {
    static const Archives a;
    return a;
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ListArchive1000(benchmark::State& state) {
    const std::string& path = TheArchives().path[state.range(0)];
    static bool loaded = false;
    double first = 0;
    if (!loaded) {
        const auto t0 = std::chrono::steady_clock::now();
        ListArchive(path.c_str());
        first = Ms(std::chrono::steady_clock::now() - t0);
        loaded = true;
    }
    std::vector<double> times;
    size_t entries = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ArchiveListing l = ListArchive(path.c_str());
        times.push_back(Ms(std::chrono::steady_clock::now() - t0));
        entries = l.items.size();
        benchmark::DoNotOptimize(l);
    }
    std::sort(times.begin(), times.end());
    state.counters["list_ms"] = times[times.size() / 2];
    state.counters["list_worst_ms"] = times.back();
    state.counters["entries"] = static_cast<double>(entries);
    if (first > 0) state.counters["first_ms"] = first;
}
BENCHMARK(BM_ListArchive1000)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
