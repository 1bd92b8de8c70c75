// The finding keys' costs (QRIX_KEYS=full) on an area of 65,535 files whose
// descriptions average 400 bytes:
// - a search keystroke, from the key to the door's next wait for a key
//   (every byte of its answer handed to the FOSSIL driver by then), the main
//   flow in-process: median and slowest over narrowing and widening keys;
//   the first / (which reads the area and maps its descriptions) apart;
// - bytes per narrowing keystroke in exact and lean output, ANSI and
//   AVATAR, beside a full redraw (Home) of the plain list;
// - the real binary's anonymous resident memory (RssAnon) while it
//   searches, and apart from it the file-backed pages (RssFile) that the
//   mapped description file adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "door/door_main.h"
#include "door/globals.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "platform/headless_console.h"
#include "platform/stop.h"
#include "tests/support/pty_caller.h"
#include "tests/support/recording_fossil.h"
#include "tests/support/records.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

constexpr int kFiles = 65535;

// Words for the descriptions: a text of about 400 bytes per file, in lines
// of up to 45 characters.
std::string Description(uint32_t seed) {
    static const char* const kWords[] = {
        "archive", "utility", "modem",     "terminal", "program", "graphics", "sound",   "driver",
        "update",  "version", "shareware", "game",     "editor",  "compiler", "library", "network",
        "fossil",  "door",    "ansi",      "viewer",   "packer",  "scanner",  "music",   "font"};
    std::string out, line;
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < 380) {
        x = x * 1103515245u + 12345u;
        const char* w = kWords[(x >> 16) % (sizeof kWords / sizeof kWords[0])];
        if (line.size() + std::strlen(w) + 1 > 45) {
            out += line + "\r\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += w;
    }
    out += line + " " + std::to_string(seed) + "\r\n";
    return out;
}

struct BigBbs {
    rec::BbsFixture bbs;
    std::string doordir;
    BigBbs() {
        // The records and descriptions written straight to their files,
        // none kept in this process: the door's own memory figures, taken
        // from processes this one forks, must not carry the fixture.
        std::string hdr, txt;
        for (int i = 0; i < kFiles; i++) {
            rec::HdrRec h;
            char name[16];
            std::snprintf(name, sizeof name, "F%07d.ZIP", i);
            h.name = name;
            h.size = 1000 + i;
            h.upload_date = rec::DosDate(2020 + i % 7, 1 + i % 12, 1 + i % 28);
            h.descptr = static_cast<int32_t>(txt.size());
            txt += Description(static_cast<uint32_t>(i));
            hdr += rec::Hdr(h);
        }
        rec::MakeDirs(bbs.filesdir + "/hdr");
        rec::MakeDirs(bbs.filesdir + "/txt");
        rec::WriteFile(bbs.HdrPath(1), hdr);
        rec::WriteFile(bbs.TxtPath(1), txt);
        doordir = bbs.root.path() + "/door";
        rec::MakeDirs(doordir);
        rec::WriteFile(doordir + "/qrix", rec::ReadFile(QRIX_BINARY));
        chmod((doordir + "/qrix").c_str(), 0755);
    }
};

BigBbs& Big() {
    static BigBbs b;
    malloc_trim(0); // what building it took goes back to the system
    return b;
}

// The keys of a search: the prompt, a text typed letter by letter (each
// narrows), then Backspaces (each widens: a scan of every file again).
const std::string kOpen = "/";
const std::string kTyped = "modem";
const std::string kWiden = "\x7f\x7f\x7f\x7f";

struct Run {
    std::vector<double> ms;    // per key after the first wait
    std::vector<size_t> bytes; // per key
    std::string count_line;    // the view's count after the first letter
    bool ok = false;
};

// One visit in-process: keys in order, one per wait; the caller leaves after
// the last.
Run RunKeys(bool avatar, bool lean, const std::string& keys) {
    BigBbs& b = Big();
    b.bbs.WriteExitInfo(38400, "Bench Caller", "Bench Town", avatar ? 2 : 0, 1);
    rec::ScopedEnv ra("RA", b.bbs.bbsdir.c_str());
    rec::ScopedEnv full("QRIX_KEYS", "full");
    rec::ScopedEnv out("QRIX_OUTPUT", lean ? "lean" : "exact");
    rec::ScopedCwd cwd(b.bbs.nodedir);
    static HeadlessConsole con;
    con.keys.clear();
    RecordingFossil line;
    line.record_calls = false;
    Run r;
    size_t next = 0, mark = 0;
    bool first = true;
    Clock::time_point sent;
    line.on_idle = [&]() {
        if (!line.rx.empty()) return; // a key not yet taken (a sequence's wait)
        if (!first) {
            r.ms.push_back(MsSince(sent));
            r.bytes.push_back(line.sent.size() - mark);
            if (r.ms.size() == 2) r.count_line = con.scr.row_text(18).substr(32, 45);
        }
        first = false;
        mark = line.sent.size();
        if (next < keys.size()) {
            line.rx.push_back(static_cast<unsigned char>(keys[next++]));
            sent = Clock::now();
        } else {
            line.carrier = false;
        }
    };
    SetConsole(&con);
    SetFossil(&line);
    SetBios(nullptr);
    ClearStop();
    const std::string exe = b.doordir + "/qrix";
    const char* argv[] = {"qrix", "1"};
    DoorHost host;
    host.exe_path = exe.c_str();
    host.check_crc = false;
    const int saved_err = dup(2);
    const int nul = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nul >= 0) dup2(nul, 2);
    door_main(2, argv, host);
    if (saved_err >= 0) dup2(saved_err, 2);
    if (saved_err >= 0) close(saved_err);
    if (nul >= 0) close(nul);
    SetFossil(nullptr);
    SetConsole(nullptr);
    ResetVisit();
    r.ok = cwd.ok() && r.ms.size() == keys.size();
    return r;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_SearchKeystroke65535(benchmark::State& state) {
    std::vector<double> keys_ms, first_ms;
    for (auto _ : state) {
        Run r = RunKeys(false, false, kOpen + kTyped + kWiden);
        if (!r.ok) {
            state.SkipWithError("the keys were not all taken");
            return;
        }
        first_ms.push_back(r.ms[0]);
        // Every file was looked at: the count says so.
        if (r.count_line.find("of 65,535") == std::string::npos) {
            state.SkipWithError(("the search did not see every file: " + r.count_line).c_str());
            return;
        }
        keys_ms.insert(keys_ms.end(), r.ms.begin() + 1, r.ms.end());
    }
    state.counters["key_ms"] = Median(keys_ms);
    state.counters["key_worst_ms"] = *std::max_element(keys_ms.begin(), keys_ms.end());
    state.counters["first_slash_ms"] = Median(first_ms);
    state.counters["keys"] = static_cast<double>(keys_ms.size());
}
BENCHMARK(BM_SearchKeystroke65535)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: 0 ANSI exact, 1 ANSI lean, 2 AVATAR exact, 3 AVATAR lean.
void BM_SearchBytes(benchmark::State& state) {
    const bool avatar = state.range(0) >= 2, lean = state.range(0) % 2 == 1;
    double narrow = 0, redraw = 0;
    for (auto _ : state) {
        // O (End) redraws the plain list first; then the search narrows.
        Run r = RunKeys(avatar, lean, "O" + kOpen + kTyped);
        if (!r.ok) {
            state.SkipWithError("the keys were not all taken");
            return;
        }
        redraw = static_cast<double>(r.bytes[0]);
        double sum = 0;
        for (size_t i = 2; i < r.bytes.size(); i++)
            sum += static_cast<double>(r.bytes[i]);
        narrow = sum / static_cast<double>(r.bytes.size() - 2);
    }
    state.counters["narrow_bytes"] = narrow;
    state.counters["redraw_bytes"] = redraw;
    state.SetLabel(std::string(avatar ? "AVATAR" : "ANSI") + (lean ? " lean" : " exact"));
}
BENCHMARK(BM_SearchBytes)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// kB fields of /proc/<pid>/status.
long StatusKib(pid_t pid, const char* field) {
    const std::string s = rec::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t p = s.find(std::string(field) + ":");
    return p == std::string::npos
               ? -1
               : std::strtol(s.c_str() + p + std::strlen(field) + 1, nullptr, 10);
}

void Pump(DoorProcess& d, double ms) {
    auto t0 = Clock::now();
    char buf[8192];
    while (MsSince(t0) < ms) {
        pollfd p[2] = {{d.caller_fd(), POLLIN, 0}, {d.op.master, POLLIN, 0}};
        if (poll(p, 2, 20) <= 0) continue;
        for (auto& q : p)
            if (q.fd >= 0 && (q.revents & POLLIN)) {
                ssize_t n = read(q.fd, buf, sizeof buf);
                (void)n;
            }
    }
}

void BM_SearchMemory(benchmark::State& state) {
    BigBbs& b = Big();
    long anon = 0, file = 0, anon_before = 0, hwm_before = 0;
    for (auto _ : state) {
        b.bbs.WriteExitInfo(38400, "Bench Caller", "Bench Town", 0, 1);
        DoorProcess d;
        d.binary = b.doordir + "/qrix";
        d.line = LineKind::kDevice;
        d.cwd = b.bbs.nodedir;
        d.env["RA"] = b.bbs.bbsdir;
        d.env["QRIX_KEYS"] = "full";
        d.args = {"1"};
        if (!d.start()) {
            state.SkipWithError("the door did not start");
            return;
        }
        Pump(d, 1500);
        anon_before = StatusKib(d.pid, "RssAnon");
        hwm_before = StatusKib(d.pid, "VmHWM");
        for (char k : kOpen + kTyped + kWiden + "\r" + "T" + "N") {
            d.send(std::string(1, k));
            Pump(d, 150);
            anon = std::max(anon, StatusKib(d.pid, "RssAnon"));
            file = std::max(file, StatusKib(d.pid, "RssFile"));
        }
        d.send("Q");
        d.wait(5000);
    }
    state.counters["rss_anon_kib"] = static_cast<double>(anon);
    state.counters["rss_anon_before_kib"] = static_cast<double>(anon_before);
    state.counters["rss_file_kib"] = static_cast<double>(file);
    state.counters["hwm_before_kib"] = static_cast<double>(hwm_before);
}
BENCHMARK(BM_SearchMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
