// Wake-ups of the real door while nobody types: the door on a pty, a socket
// and standard I/O, each with the operator's terminal attached, in local
// mode on the operator's terminal alone, and on a pty after the operator's
// terminal was closed, all at the file list, and on a pty at the start
// screen's pause; all with nothing due (no idle limit, no half-read
// sequence). Each door's voluntary context
// switches (/proc/<pid>/status) over kWindowS seconds, per second: every
// time it went to sleep, that is every wake-up but the last. The four doors
// run side by side, so the whole figure takes one window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/pty_caller.h"
#include "tests/support/records.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindowS = 10;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Voluntary context switches of pid so far, or -1.
long long Sleeps(pid_t pid) {
    const std::string st = rec::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const char* key = "voluntary_ctxt_switches:";
    const size_t at = st.find(key);
    if (at == std::string::npos || (at > 0 && st[at - 1] != '\n')) return -1;
    return std::atoll(st.c_str() + at + std::strlen(key));
}

// Processor seconds pid has used (/proc/<pid>/stat, user and system), or 0.
double CpuSeconds(pid_t pid) {
    const std::string st = rec::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = st.rfind(')'); // the name may hold spaces
    if (close == std::string::npos) return 0;
    // Fields after the name: state is the 3rd field, utime the 14th, stime the 15th.
    const char* p = st.c_str() + close + 2;
    for (int field = 3; field < 14 && *p; field++) {
        p = std::strchr(p, ' ');
        if (!p) return 0;
        p++;
    }
    char* end = nullptr;
    const double ut = std::strtod(p, &end);
    const double stime = std::strtod(end, nullptr);
    return (ut + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One door with its own small BBS (a few files, no start screen).
struct WaitingDoor {
    const char* label;
    LineKind line;
    rec::BbsFixture bbs;
    DoorProcess d;
    std::string seen; // what its screen showed so far (caller or operator)
    bool ready = false;
    bool close_operator = false; // the operator's terminal goes once the list shows
    long long sleeps0 = -1;
    double cpu0 = 0;

    bool at_pause = false; // a long start screen: the door waits at its pause
    WaitingDoor(const char* l, LineKind k, bool close_op = false, bool pause = false)
        : label(l), line(k), close_operator(close_op), at_pause(pause) {
        std::vector<rec::BbsFile> files;
        for (int i = 0; i < 10; i++) {
            rec::BbsFile f;
            char name[16];
            std::snprintf(name, sizeof name, "FILE%04d.ZIP", i + 1);
            f.hdr.name = name;
            f.hdr.size = 1000 * (i + 1);
            f.desc = "Description of file " + std::to_string(i + 1) + "\r\n";
            files.push_back(f);
        }
        bbs.AddArea(1, files);
        const std::string doordir = bbs.root.path() + "/door";
        rec::MakeDirs(doordir);
        rec::WriteFile(doordir + "/qrix", rec::ReadFile(QRIX_BINARY));
        chmod((doordir + "/qrix").c_str(), 0755);
        if (at_pause) {
            std::string art;
            for (int i = 0; i < 40; i++)
                art += "Line " + std::to_string(i + 1) + " of the start screen\r\n";
            rec::WriteFile(doordir + "/tag.ans", art);
        }
        d.binary = doordir + "/qrix";
        d.cwd = bbs.nodedir;
        d.env["RA"] = bbs.bbsdir;
        d.stderr_path = bbs.root.path() + "/err";
        d.line = k;
        d.operator_console = true;
        if (k == LineKind::kNone) {
            bbs.WriteExitInfo(0, "Bench Caller", "Bench Town", 0, 1); // a local call
        } else {
            bbs.WriteExitInfo(38400, "Bench Caller", "Bench Town", 0, 1);
            d.args = {"1"};
        }
    }
    // The screen the door draws its list on: the caller's, or in local mode
    // the operator's.
    int screen_fd() const { return line == LineKind::kNone ? d.op.master : d.caller_fd(); }
    // Reads whatever both terminals have; notes when the list has shown.
    void pump() {
        std::string& op = at_pause ? seen : sink_;
        if (line != LineKind::kNone && d.op.master >= 0) ReadSome(d.op.master, op, 0);
        ReadSome(screen_fd(), at_pause ? sink_ : seen, 0);
        sink_.clear();
        const char* marker = at_pause ? "[Pause" : "FILE0005";
        if (!ready && seen.find(marker) != std::string::npos) {
            ready = true;
            if (close_operator) d.op.close_master();
        }
        if (seen.size() > 65536) seen.erase(0, seen.size() - 64);
    }
    std::string sink_;
    void end() {
        if (at_pause) d.send("q"); // the caller ends the start screen, then the list
        if (line == LineKind::kNone) {
            if (write(d.op.master, "\x1b", 1) != 1) return;
        } else {
            d.send("Q");
        }
        d.wait(5000);
    }
};

void PumpAll(std::vector<std::unique_ptr<WaitingDoor>>& doors, double ms) {
    const auto t0 = Clock::now();
    do {
        for (auto& w : doors)
            w->pump();
        usleep(10000);
    } while (MsSince(t0) < ms);
}

void BM_WaitWakeups(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<WaitingDoor>> doors;
        doors.push_back(std::make_unique<WaitingDoor>("pty", LineKind::kDevice));
        doors.push_back(std::make_unique<WaitingDoor>("socket", LineKind::kSocket));
        doors.push_back(std::make_unique<WaitingDoor>("stdio", LineKind::kStdio));
        doors.push_back(std::make_unique<WaitingDoor>("local", LineKind::kNone));
        doors.push_back(std::make_unique<WaitingDoor>("closed_operator", LineKind::kDevice, true));
        doors.push_back(std::make_unique<WaitingDoor>("pause", LineKind::kDevice, false, true));
        for (auto& w : doors)
            if (!w->d.start()) {
                state.SkipWithError((std::string("cannot start the door: ") + w->label).c_str());
                return;
            }
        const auto t0 = Clock::now();
        bool all = false;
        while (!all && MsSince(t0) < 15000) {
            PumpAll(doors, 0);
            all = true;
            for (auto& w : doors)
                all = all && w->ready;
        }
        for (auto& w : doors)
            if (!w->ready) {
                state.SkipWithError((std::string("no file list: ") + w->label).c_str());
                return;
            }
        PumpAll(doors, 300); // the screens settled
        for (auto& w : doors) {
            w->sleeps0 = Sleeps(w->d.pid);
            w->cpu0 = CpuSeconds(w->d.pid);
        }
        // Nobody types; nothing is due. What the doors send meanwhile (they
        // should send nothing) is read so that none of them blocks.
        PumpAll(doors, kWindowS * 1000.0);
        for (auto& w : doors) {
            const long long s = Sleeps(w->d.pid);
            if (w->sleeps0 < 0 || s < 0) {
                state.SkipWithError("no context switch counts in /proc");
                return;
            }
            state.counters[std::string(w->label) + "_wakeups_per_s"] =
                static_cast<double>(s - w->sleeps0) / kWindowS;
            state.counters[std::string(w->label) + "_cpu_pct"] =
                100.0 * (CpuSeconds(w->d.pid) - w->cpu0) / kWindowS;
        }
        for (auto& w : doors)
            w->end();
    }
}
BENCHMARK(BM_WaitWakeups)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
