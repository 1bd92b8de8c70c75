// Listing a 1,000-entry archive as V does: ZIP (its central directory) and
// tar under gzip (read through), made once by Debian's zip and tar. The
// listings run in a child process, so that the archive library the door
// loads for them never becomes part of the memory of the door processes the
// other benchmarks start from this one. Figures: the median and slowest of
// 20 listings, and the first one, which loads the library. Target: well
// inside the 2-second bound the door sets, under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "radb/archive.h"
#include "tests/support/records.h"

namespace {

constexpr int kEntries = 1000;
constexpr int kRuns = 20;

struct Archives {
    rec::TempDir dir;
    std::string path[2];
    bool ok = true;
    Archives() {
        const std::string src = dir / "src";
        for (int i = 0; i < kEntries; i++) {
            char name[64];
            std::snprintf(name, sizeof name, "/DIR%02d/FILE%04d.DAT", i % 20, i);
            const std::string p = src + name;
            rec::MakeDirs(p.substr(0, p.rfind('/')));
            rec::WriteFile(p, std::string(static_cast<size_t>(100 + i % 400),
                                          static_cast<char>('a' + i % 26)));
        }
        path[0] = dir / "A.ZIP";
        path[1] = dir / "A.TGZ";
        // 20 directories and 1,000 files: the ZIP lists 1,020 entries, the
        // tar as many; the listing stops at its 1,000.
        ok = rec::RunIn(src, {"zip", "-q", "-X", "-r", path[0], "."}) == 0 &&
             rec::RunIn(src, {"tar", "-czf", path[1], "."}) == 0;
    }
};

const Archives& TheArchives() {
    static const Archives a;
    return a;
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// In the child: the first listing, then kRuns more, and the entries listed.
struct Figures {
    double first, times[kRuns];
    int entries;
};

void BM_ListArchive1000(benchmark::State& state) {
    const Archives& a = TheArchives();
    if (!a.ok) {
        state.SkipWithError("zip or tar could not make the archives");
        return;
    }
    const std::string& path = a.path[state.range(0)];
    Figures f{};
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(fds[0]);
            Figures c{};
            auto t0 = std::chrono::steady_clock::now();
            c.entries = static_cast<int>(ListArchive(path.c_str()).items.size());
            c.first = Ms(std::chrono::steady_clock::now() - t0);
            for (double& t : c.times) {
                t0 = std::chrono::steady_clock::now();
                ArchiveListing l = ListArchive(path.c_str());
                t = Ms(std::chrono::steady_clock::now() - t0);
                benchmark::DoNotOptimize(l);
            }
            const bool sent = write(fds[1], &c, sizeof c) == static_cast<ssize_t>(sizeof c);
            _exit(sent ? 0 : 1);
        }
        ::close(fds[1]);
        const bool got = pid > 0 && read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        ::close(fds[0]);
        int st = 0;
        if (pid > 0) waitpid(pid, &st, 0);
        if (!got) {
            state.SkipWithError("the listing child gave no figures");
            return;
        }
    }
    std::sort(f.times, f.times + kRuns);
    state.counters["list_ms"] = f.times[kRuns / 2];
    state.counters["list_worst_ms"] = f.times[kRuns - 1];
    state.counters["first_ms"] = f.first;
    state.counters["entries"] = f.entries;
}
BENCHMARK(BM_ListArchive1000)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
