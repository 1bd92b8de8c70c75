// Exact and lean output side by side on the same visit of a 120-file area
// with DIZ-style descriptions: bytes per bar move, page, tag toggle and
// redraw, the whole visit, and ten Downs typed ahead (bytes, and seconds at
// 2400 bps, ten bits a byte), in both terminal modes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "browse/selection.h"
#include "comm/linemode.h"
#include "door/globals.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/support/recording_bios.h"
#include "tests/support/recording_fossil.h"

namespace {

constexpr int kFiles = 120;

// The caller's line: each step's keys arrive once the door waits with no
// key waiting; the bytes sent so far are noted at every such wait.
class StepLine : public RecordingFossil {
  public:
    std::vector<std::string> steps;
    size_t next = 0;
    std::vector<size_t> at_wait;
    void Idle(int, int) override {
        if (!rx.empty()) return;
        at_wait.push_back(sent.size());
        if (next < steps.size())
            queue(steps[next++]);
        else
            carrier = false;
    }
};

struct Storage {
    NameSlot names[MAX_FILES] = {};
    NameSlot tagnames[MAX_TAGS] = {};
    FileEntry files[MAX_FILES] = {};
    TagTable tags = {};
};

// A DIZ: a framed title, a few lines of words up to 45 characters, a
// disk count.
std::string Diz(std::mt19937& rng, int i) {
    static const char* kWords[] = {"the",     "fast",   "file",     "utility", "for",   "DOS",
                                   "with",    "full",   "source",   "and",     "docs",  "new",
                                   "version", "fixes",  "graphics", "sound",   "BBS",   "door",
                                   "tosser",  "mailer", "archive",  "viewer",  "games", "editor"};
    std::uniform_int_distribution<int> w(0, 23), lines(3, 8), ver(10, 99);
    char title[64];
    std::snprintf(title, sizeof title, "\xC4\xC4[ PROG%03d v%d.%d ]\xC4\xC4", i, ver(rng) / 10,
                  ver(rng) % 10);
    std::string d = title;
    d += "\r\n";
    for (int l = lines(rng); l > 0; l--) {
        std::string line;
        for (;;) {
            std::string word = kWords[w(rng)];
            if (line.size() + word.size() + 1 > 44) break;
            line += (line.empty() ? "" : " ") + word;
        }
        d += line + "\r\n";
    }
    d += "[01/01]\r\n";
    return d;
}

struct DizArea {
    std::string base;
    std::string desc;
    Storage st;
    DizArea() {
        const char* t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/qrix-lean-XXXXXX";
        if (char* d = mkdtemp(tmpl.data())) base = d;
        mkdir((base + "/txt").c_str(), 0755);
        std::mt19937 rng(17);
        for (int i = 0; i < kFiles; i++) {
            FileEntry& f = st.files[i];
            std::snprintf(f.Name, 13, "PROG%03d.ZIP", i);
            f.Size = 20000 + 1373 * i;
            f.Downloads = static_cast<int16_t>(i % 37);
            f.Free = (i % 9 == 0) ? 4 : 0;
            f.DescPtr = static_cast<int32_t>(desc.size());
            desc += Diz(rng, i);
            std::memcpy(st.names[i], f.Name, 13);
        }
        if (FILE* f = std::fopen((base + "/txt/fdb1.txt").c_str(), "wb")) {
            std::fwrite(desc.data(), 1, desc.size(), f);
            std::fclose(f);
        }
    }
    ~DizArea() {
        std::remove((base + "/txt/fdb1.txt").c_str());
        rmdir((base + "/txt").c_str());
        rmdir(base.c_str());
    }
};

DizArea& TheArea() {
    static DizArea a;
    return a;
}

// Browsing as the main flow runs it, on a start screen's leftovers, with
// the keys of `steps`; the bytes the caller got for each step (entry 0:
// the first drawing).
std::vector<size_t> Browse(int avatar, OutputMode out, const std::vector<std::string>& steps) {
    static HeadlessConsole con;
    static RecordingBios bios;
    DizArea& a = TheArea();
    Storage st = a.st;
    StepLine line;
    line.steps = steps;
    ResetVisit();
    PORT = 0;
    Area = 1;
    AVT_MODE = static_cast<uint8_t>(avatar);
    con.keys.clear();
    con.esc_when_empty = false;
    con.scr.attr = 7;
    con.scr.clear();
    SetConsole(&con);
    SetFossil(&line);
    SetBios(&bios);
    bios.calls.clear();
    LineSettings s;
    s.output = out;
    SetLineSettings(s);
    LineScreenBegins();
    while (line.carrier) {
        while (Selection(st.names, kFiles, kFileListLayout, a.base.c_str(), st.files, &st.tags) ==
               SelectionEnd::EditTags) {
            for (int i = 0; i < st.tags.NbTag; i++)
                std::memcpy(st.tagnames[i], st.tags[i].Name, 13);
            Selection(st.tagnames, st.tags.NbTag, kTagListLayout, a.base.c_str(), st.files,
                      &st.tags);
        }
    }
    LineScreenEnds();
    SetLineSettings(LineSettings{});
    SetFossil(nullptr);
    SetConsole(nullptr);
    SetBios(nullptr);
    std::vector<size_t> per;
    size_t last = 0;
    for (size_t v : line.at_wait) {
        per.push_back(v - last);
        last = v;
    }
    return per;
}

// A caller's visit: looks around, tags a few files, pages, checks the tag
// list, removes one, comes back, goes on.
std::vector<std::string> VisitKeys() {
    std::vector<std::string> k;
    auto add = [&k](const char* key, int n) {
        for (int i = 0; i < n; i++)
            k.push_back(key);
    };
    add("2", 8);
    add(" ", 1);
    add("2", 3);
    add("6", 1);
    add("2", 4);
    add(" ", 2);
    add("6", 2);
    add("8", 5);
    add("4", 1);
    add("2", 6);
    add(" ", 1);
    add("O", 1);
    add("8", 3);
    add(" ", 1);
    add("G", 1);
    add("2", 10);
    add("E", 1);
    add("2", 1);
    add(" ", 1);
    add("q", 1);
    add("2", 12);
    add("6", 3);
    add("8", 4);
    return k;
}

size_t Sum(const std::vector<size_t>& v) {
    size_t s = 0;
    for (size_t x : v)
        s += x;
    return s;
}

void BM_LeanVisit(benchmark::State& state) {
    const int avatar = static_cast<int>(state.range(0));
    const std::vector<std::string> keys = VisitKeys();
    size_t exact = 0, lean = 0;
    for (auto _ : state) {
        exact = Sum(Browse(avatar, OutputMode::kExact, keys));
        lean = Sum(Browse(avatar, OutputMode::kLean, keys));
    }
    state.counters["exact_bytes"] = static_cast<double>(exact);
    state.counters["lean_bytes"] = static_cast<double>(lean);
    state.counters["lean_pct"] = 100.0 * static_cast<double>(lean) / static_cast<double>(exact);
    state.counters["keys"] = static_cast<double>(keys.size());
    state.SetLabel(avatar ? "AVATAR" : "ANSI");
}

// One key after the first drawing: the bytes for it in both outputs.
void Action(benchmark::State& state, const char* key) {
    const int avatar = static_cast<int>(state.range(0));
    size_t exact = 0, lean = 0;
    for (auto _ : state) {
        exact = Browse(avatar, OutputMode::kExact, {key}).at(1);
        lean = Browse(avatar, OutputMode::kLean, {key}).at(1);
    }
    state.counters["exact_bytes"] = static_cast<double>(exact);
    state.counters["lean_bytes"] = static_cast<double>(lean);
    state.SetLabel(avatar ? "AVATAR" : "ANSI");
}

void BM_LeanBarMove(benchmark::State& s) {
    Action(s, "2");
}
void BM_LeanPage(benchmark::State& s) {
    Action(s, "6");
}
void BM_LeanTagToggle(benchmark::State& s) {
    Action(s, " ");
}
void BM_LeanRedraw(benchmark::State& s) {
    Action(s, "G");
} // Home: the same window
void BM_LeanRedrawEnd(benchmark::State& s) {
    Action(s, "O");
} // End: another window

// Ten Downs typed ahead, against one lean bar move.
void BM_LeanTypeAhead(benchmark::State& state) {
    const int avatar = static_cast<int>(state.range(0));
    size_t exact = 0, lean = 0, one = 0;
    for (auto _ : state) {
        exact = Browse(avatar, OutputMode::kExact, {"2222222222"}).at(1);
        lean = Browse(avatar, OutputMode::kLean, {"2222222222"}).at(1);
        one = Browse(avatar, OutputMode::kLean, {"2"}).at(1);
    }
    // 2400 bps, a start bit, eight data bits and a stop bit per byte.
    state.counters["exact_bytes"] = static_cast<double>(exact);
    state.counters["lean_bytes"] = static_cast<double>(lean);
    state.counters["exact_s_2400"] = static_cast<double>(exact) * 10 / 2400;
    state.counters["lean_s_2400"] = static_cast<double>(lean) * 10 / 2400;
    state.counters["one_move_bytes"] = static_cast<double>(one);
    state.counters["per_one_move"] = static_cast<double>(lean) / static_cast<double>(one);
    state.SetLabel(avatar ? "AVATAR" : "ANSI");
}

BENCHMARK(BM_LeanVisit)->Arg(0)->Arg(2);
BENCHMARK(BM_LeanBarMove)->Arg(0)->Arg(2);
BENCHMARK(BM_LeanPage)->Arg(0)->Arg(2);
BENCHMARK(BM_LeanTagToggle)->Arg(0)->Arg(2);
BENCHMARK(BM_LeanRedraw)->Arg(0)->Arg(2);
BENCHMARK(BM_LeanRedrawEnd)->Arg(0)->Arg(2);
BENCHMARK(BM_LeanTypeAhead)->Arg(0)->Arg(2);

} // namespace
