// The whole door's costs, on a BBS of 500 files in one area and a tag list
// of 100 tags:
// - start-up to the first screen: the real binary on a pty (from fork and
//   exec to the file list's last bytes on the caller's side), and the main
//   flow in-process up to its first wait for a key;
// - the self-check's share of that start-up: the shipped door and the same
//   door built without the check, started in turns (medians; the ratio is
//   the median of each pair's);
// - bytes and write calls of a full redraw and of a bar move in both
//   terminal modes, counted by the real line driver on a socket pair;
// - processor time of the real binary waiting 10 s for a key, and the peak
//   resident memory of that whole run (the door's own VmHWM, read until it
//   ends: wait4's ru_maxrss would also count this benchmark's pages, which
//   the child holds between fork and exec).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "door/door_main.h"
#include "door/globals.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "platform/headless_console.h"
#include "platform/line_driver.h"
#include "platform/stop.h"
#include "tests/support/pty_caller.h"
#include "tests/support/recording_bios.h"
#include "tests/support/records.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

constexpr int kFiles = 500;
constexpr int kTags = 100;
// The last line of the first file's description: the last thing the first
// screen sends before the door waits for a key.
const char* const kFirstScreenEnd = "End of the first screen.";

// The BBS, built once: area 1 with 500 described files, a node directory
// whose tag list holds 100 tags, and the door's directory with a copy of the
// built door and the start screen it ships with.
struct BenchBbs {
    rec::BbsFixture bbs;
    std::string doordir;
    std::string nocheckdir;
    std::string taglist;

    BenchBbs() {
        std::vector<rec::BbsFile> files;
        for (int i = 0; i < kFiles; i++) {
            rec::BbsFile f;
            char name[16];
            std::snprintf(name, sizeof name, "FILE%04d.ZIP", i + 1);
            f.hdr.name = name;
            f.hdr.size = 1000 * (i + 1);
            f.hdr.downloads = static_cast<int16_t>(i);
            f.hdr.attr = i % 5 == 0 ? 4 : 0;
            f.hdr.str2 = "Uploader";
            f.desc = "Description of file " + std::to_string(i + 1) +
                     "\r\nA second line of the description, somewhat longer\r\n" +
                     (i == 0 ? std::string(kFirstScreenEnd) + "\r\n" : std::string());
            files.push_back(f);
        }
        bbs.AddArea(1, files);
        const std::vector<rec::HdrRec> hdr = bbs.area(1);
        std::vector<std::string> tags;
        for (int i = 0; i < kTags; i++) {
            const int r = 3 * i + 1; // spread over the area
            tags.push_back(rec::TagRecFrom(hdr[static_cast<size_t>(r)].name,
                                           hdr[static_cast<size_t>(r)], 1,
                                           static_cast<int16_t>(r)));
        }
        bbs.WriteTagList(tags);
        taglist = rec::ReadFile(bbs.TagListPath());
        doordir = bbs.root.path() + "/door";
        rec::MakeDirs(doordir);
        rec::WriteFile(doordir + "/qrix", rec::ReadFile(QRIX_BINARY));
        chmod((doordir + "/qrix").c_str(), 0755);
        const std::string art = rec::ReadFile(QRIX_SOURCE_DIR "/demo/tag.ans");
        if (!art.empty()) rec::WriteFile(doordir + "/tag.ans", art);
        // The same door built without its self-check, in a directory of its
        // own with the same start screen.
        nocheckdir = bbs.root.path() + "/door-nocheck";
        rec::MakeDirs(nocheckdir);
        rec::WriteFile(nocheckdir + "/qrix", rec::ReadFile(QRIX_NOCHECK_BINARY));
        chmod((nocheckdir + "/qrix").c_str(), 0755);
        if (!art.empty()) rec::WriteFile(nocheckdir + "/tag.ans", art);
        exitinfo(false);
    }
    void exitinfo(bool avatar) const {
        bbs.WriteExitInfo(38400, "Bench Caller", "Bench Town", avatar ? 2 : 0, 1);
    }
    void setup(DoorProcess& d) const {
        d.binary = doordir + "/qrix";
        d.line = LineKind::kDevice;
        d.cwd = bbs.nodedir;
        d.env["RA"] = bbs.bbsdir;
        d.args = {"1"};
        d.stderr_path = bbs.root.path() + "/err";
    }
};

BenchBbs& Bbs() {
    static BenchBbs b;
    return b;
}

// Reads both of a running door's terminals; true once `text` has reached the
// caller, false after max_ms or when the line closed. With an operator's
// terminal, the operator answers the start screen's pauses: a key whenever
// the caller's side has been quiet for 100 ms.
bool PumpUntil(DoorProcess& d, std::string& caller, const char* text, double max_ms) {
    auto t0 = Clock::now();
    auto last = Clock::now();
    char buf[8192];
    while (caller.find(text) == std::string::npos) {
        if (MsSince(t0) > max_ms) return false;
        pollfd p[2] = {{d.caller_fd(), POLLIN, 0},
                       {d.operator_console ? d.op.master : -1, POLLIN, 0}};
        if (poll(p, 2, 20) < 0) continue;
        if (d.operator_console && MsSince(last) > 100) {
            if (write(d.op.master, " ", 1) != 1) return false;
            last = Clock::now();
        }
        if (p[0].revents & POLLIN) {
            last = Clock::now();
            ssize_t n = read(p[0].fd, buf, sizeof buf);
            if (n <= 0) return false;
            caller.append(buf, static_cast<size_t>(n));
        }
        if (p[1].revents & POLLIN) {
            ssize_t n = read(p[1].fd, buf, sizeof buf);
            (void)n;
        }
    }
    return true;
}

// Reads both terminals for ms (the door never waits on them).
void Pump(DoorProcess& d, double ms) {
    auto t0 = Clock::now();
    char buf[8192];
    while (MsSince(t0) < ms) {
        pollfd p[2] = {{d.caller_fd(), POLLIN, 0},
                       {d.operator_console ? d.op.master : -1, POLLIN, 0}};
        int left = static_cast<int>(ms - MsSince(t0)) + 1;
        if (poll(p, 2, std::min(left, 200)) <= 0) continue;
        for (auto& q : p)
            if (q.fd >= 0 && (q.revents & POLLIN)) {
                ssize_t n = read(q.fd, buf, sizeof buf);
                (void)n;
            }
    }
}

// Ends a door by the caller's Q and collects it: exit code, or -1.
// The door's peak resident memory so far in KiB (VmHWM of its own image,
// since exec), 0 once it is gone.
long PeakKib(pid_t pid) {
    const std::string s = rec::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t p = s.find("VmHWM:");
    return p == std::string::npos ? 0 : std::strtol(s.c_str() + p + 6, nullptr, 10);
}

// Ends the visit with Q; `peak_kib`, when given, gets the door's peak
// resident memory up to its end.
int Finish(DoorProcess& d, rusage* ru, long* peak_kib = nullptr) {
    if (peak_kib) *peak_kib = PeakKib(d.pid);
    d.send("Q");
    auto t0 = Clock::now();
    for (;;) {
        if (peak_kib) *peak_kib = std::max(*peak_kib, PeakKib(d.pid));
        int st = 0;
        pid_t r = wait4(d.pid, &st, WNOHANG, ru);
        if (r == d.pid) {
            d.pid = -1;
            return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        if (MsSince(t0) > 5000) return -1; // the destructor kills it
        Pump(d, 10);
    }
}

// The process's processor time so far in ns, as the scheduler counts it.
double CpuNs(pid_t pid) {
    const std::string s = rec::ReadFile("/proc/" + std::to_string(pid) + "/schedstat");
    if (!s.empty()) return std::strtod(s.c_str(), nullptr);
    // Without schedstat: user and system ticks from stat.
    const std::string st = rec::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t p = st.rfind(')');
    if (p == std::string::npos) return 0;
    std::vector<std::string> f;
    size_t i = p + 2;
    while (i < st.size() && f.size() < 15) {
        size_t j = st.find(' ', i);
        if (j == std::string::npos) j = st.size();
        f.push_back(st.substr(i, j - i));
        i = j + 1;
    }
    if (f.size() < 13) return 0;
    const double ticks = std::strtod(f[11].c_str(), nullptr) + std::strtod(f[12].c_str(), nullptr);
    return ticks * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// --- start-up, the real binary

void BM_DoorStartupBinary(benchmark::State& state) {
    BenchBbs& b = Bbs();
    b.exitinfo(false);
    double total = 0, worst = 0;
    long rss = 0;
    for (auto _ : state) {
        rec::WriteFile(b.bbs.TagListPath(), b.taglist);
        DoorProcess d;
        b.setup(d);
        d.operator_console = false; // no operator to answer the start screen's pauses
        std::string caller;
        auto t0 = Clock::now();
        if (!d.start() || !PumpUntil(d, caller, kFirstScreenEnd, 10000)) {
            state.SkipWithError(
                ("the door showed no file list: " + rec::ReadFile(b.bbs.root.path() + "/err"))
                    .c_str());
            return;
        }
        const double ms = MsSince(t0);
        state.SetIterationTime(ms / 1000);
        total += ms;
        worst = std::max(worst, ms);
        rusage ru{};
        long peak = 0;
        if (Finish(d, &ru, &peak) != 0) {
            state.SkipWithError("the door did not end with 0");
            return;
        }
        rss = std::max(rss, peak);
    }
    state.counters["startup_ms"] = total / static_cast<double>(state.iterations());
    state.counters["startup_worst_ms"] = worst;
    state.counters["maxrss_kib"] = static_cast<double>(rss);
}
BENCHMARK(BM_DoorStartupBinary)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- what the self-check costs: the shipped door against the same door
// built without it, started in turns in one run

// The median of the times.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_DoorStartupSelfCheck(benchmark::State& state) {
    BenchBbs& b = Bbs();
    b.exitinfo(false);
    std::vector<double> with, without, ratios;
    int turn = 0;
    for (auto _ : state) {
        double ms[2] = {0, 0};
        // Which goes first changes each time, so that neither gains by it.
        for (int k = 0; k < 2; k++) {
            const int checked = (turn + k) % 2;
            rec::WriteFile(b.bbs.TagListPath(), b.taglist);
            DoorProcess d;
            b.setup(d);
            if (!checked) d.binary = b.nocheckdir + "/qrix";
            d.operator_console = false;
            std::string caller;
            auto t0 = Clock::now();
            if (!d.start() || !PumpUntil(d, caller, kFirstScreenEnd, 10000)) {
                state.SkipWithError(
                    ("the door showed no file list: " + rec::ReadFile(b.bbs.root.path() + "/err"))
                        .c_str());
                return;
            }
            ms[checked] = MsSince(t0);
            rusage ru{};
            if (Finish(d, &ru) != 0) {
                state.SkipWithError("the door did not end with 0");
                return;
            }
        }
        turn++;
        state.SetIterationTime((ms[0] + ms[1]) / 1000);
        with.push_back(ms[1]);
        without.push_back(ms[0]);
        if (ms[0] > 0) ratios.push_back(ms[1] / ms[0]);
    }
    // Each pair ran back to back, so its ratio is free of the machine's
    // slower and faster moments.
    state.counters["with_check_ms"] = Median(with);
    state.counters["without_check_ms"] = Median(without);
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_DoorStartupSelfCheck)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- the main flow in-process, on the real line driver over a socket pair

// The real line driver with a caller script: each time the door waits for a
// key, the cost of the key just handled is noted and the next key is sent;
// after the last one, the caller hangs up. The first wait ends the start-up.
class ScriptedCaller : public FossilDriver {
  public:
    std::unique_ptr<FossilDriver> real;
    int peer = -1;
    std::string keys;
    size_t next = 0;
    bool pending = false; // a key sent and not yet taken
    Clock::time_point started;
    double first_wait_ms = -1;
    DriverCounters mark;
    std::vector<DriverCounters> costs; // one per key, in order

    uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override {
        uint16_t r = real->Int14(ah, al, dx);
        if (ah == 0x02 && !(r & 0x8000)) pending = false;
        return r;
    }
    void Idle(int extra_fd, int timeout_ms) override {
        if (pending) {
            real->Idle(extra_fd, timeout_ms);
            return;
        }
        real->Idle(extra_fd, 0); // what is buffered leaves now
        DrainPeer();
        const DriverCounters now = real->counters();
        if (first_wait_ms < 0) {
            first_wait_ms = MsSince(started);
        } else {
            DriverCounters c;
            c.bytes_out = now.bytes_out - mark.bytes_out;
            c.write_calls = now.write_calls - mark.write_calls;
            costs.push_back(c);
        }
        mark = now;
        if (next < keys.size()) {
            const char k = keys[next++];
            pending = send(peer, &k, 1, MSG_NOSIGNAL) == 1;
        } else {
            RequestStop();
        }
    }
    void DrainPeer() {
        char buf[16384];
        while (recv(peer, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
    }
};

// One visit of the main flow in-process with the given keys.
struct InProcessRun {
    double first_wait_ms = -1;
    std::vector<DriverCounters> costs;
    bool ok = false;
};

InProcessRun RunInProcess(bool avatar, const std::string& keys) {
    BenchBbs& b = Bbs();
    b.exitinfo(avatar);
    rec::WriteFile(b.bbs.TagListPath(), b.taglist);
    InProcessRun out;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return out;
    static HeadlessConsole con;
    static RecordingBios bios;
    bios.calls.clear();
    con.keys.clear();
    ScriptedCaller line;
    line.peer = sv[1];
    line.keys = keys;
    rec::ScopedEnv port("QRIX_PORT1", ("fd:" + std::to_string(sv[0])).c_str());
    rec::ScopedEnv ra("RA", b.bbs.bbsdir.c_str());
    rec::ScopedCwd cwd(b.bbs.nodedir);
    line.real = MakeLineDriver();
    SetConsole(&con);
    SetFossil(&line);
    SetBios(&bios);
    const std::string exe = b.doordir + "/qrix";
    const char* argv[] = {"qrix", "1"};
    DoorHost host;
    host.exe_path = exe.c_str();
    host.check_crc = false; // this benchmark's own executable carries no stamp
    // Without an operator's terminal the banner goes to standard error.
    const int saved_err = dup(2);
    const int nul = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nul >= 0) dup2(nul, 2);
    line.started = Clock::now();
    door_main(2, argv, host);
    if (saved_err >= 0) dup2(saved_err, 2);
    if (saved_err >= 0) close(saved_err);
    if (nul >= 0) close(nul);
    SetFossil(nullptr);
    SetBios(nullptr);
    SetConsole(nullptr);
    line.real.reset();
    ClearStop();
    close(sv[0]);
    close(sv[1]);
    out.first_wait_ms = line.first_wait_ms;
    out.costs = line.costs;
    out.ok = cwd.ok() && line.first_wait_ms >= 0;
    return out;
}

void BM_DoorStartupInProcess(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        InProcessRun r = RunInProcess(false, "");
        if (!r.ok) {
            state.SkipWithError("the main flow never waited for a key");
            return;
        }
        state.SetIterationTime(r.first_wait_ms / 1000);
        total += r.first_wait_ms;
    }
    state.counters["startup_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DoorStartupInProcess)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bar moves (the caller's B, one row down) and full redraws (the caller's
// G, which reads as Home and redraws the window), taken in turns.
void BM_DoorKeyCost(benchmark::State& state) {
    const bool avatar = state.range(0) != 0;
    constexpr int kPairs = 20;
    std::string keys;
    for (int i = 0; i < kPairs; i++)
        keys += "BG";
    double move_bytes = 0, move_writes = 0, redraw_bytes = 0, redraw_writes = 0;
    double worst_writes = 0;
    int runs = 0;
    for (auto _ : state) {
        InProcessRun r = RunInProcess(avatar, keys);
        if (!r.ok || r.costs.size() != keys.size()) {
            state.SkipWithError("the keys were not all taken");
            return;
        }
        for (size_t i = 0; i < r.costs.size(); i++) {
            const double by = static_cast<double>(r.costs[i].bytes_out);
            const double wr = static_cast<double>(r.costs[i].write_calls);
            (i % 2 == 0 ? move_bytes : redraw_bytes) += by;
            (i % 2 == 0 ? move_writes : redraw_writes) += wr;
            worst_writes = std::max(worst_writes, wr);
        }
        runs++;
    }
    const double n = static_cast<double>(runs) * kPairs;
    state.counters["bar_move_bytes"] = move_bytes / n;
    state.counters["bar_move_writes"] = move_writes / n;
    state.counters["redraw_bytes"] = redraw_bytes / n;
    state.counters["redraw_writes"] = redraw_writes / n;
    state.counters["worst_writes"] = worst_writes;
    state.SetLabel(avatar ? "AVATAR" : "ANSI");
}
BENCHMARK(BM_DoorKeyCost)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// --- waiting for a key, and the memory of a whole run: the real binary

void BM_DoorWaitAndMemory(benchmark::State& state) {
    BenchBbs& b = Bbs();
    b.exitinfo(false);
    double cpu_pct = 0;
    long rss = 0;
    for (auto _ : state) {
        rec::WriteFile(b.bbs.TagListPath(), b.taglist);
        DoorProcess d;
        b.setup(d);
        std::string caller;
        if (!d.start() || !PumpUntil(d, caller, kFirstScreenEnd, 10000)) {
            state.SkipWithError(
                ("the door showed no file list: " + rec::ReadFile(b.bbs.root.path() + "/err"))
                    .c_str());
            return;
        }
        Pump(d, 200); // the first screen settled
        const double c0 = CpuNs(d.pid);
        auto t0 = Clock::now();
        Pump(d, 10000); // nobody presses a key for 10 s
        const double cpu = CpuNs(d.pid) - c0;
        const double wall = MsSince(t0) * 1e6;
        cpu_pct = wall > 0 ? 100.0 * cpu / wall : 0;
        // The rest of a visit: tags, pages, the tag list and back.
        for (const char* k : {" ", " ", "6", "6", "4", "E", " ", "q", "8"}) {
            d.send(k);
            Pump(d, 30);
        }
        rusage ru{};
        long peak = 0;
        if (Finish(d, &ru, &peak) != 0) {
            state.SkipWithError("the door did not end with 0");
            return;
        }
        rss = peak;
    }
    state.counters["wait_cpu_pct"] = cpu_pct;
    state.counters["maxrss_kib"] = static_cast<double>(rss);
}
BENCHMARK(BM_DoorWaitAndMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
