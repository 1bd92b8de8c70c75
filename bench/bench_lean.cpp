// Exact and lean output side by side on the same visit of a 120-file area
// with DIZ-style descriptions: bytes per bar move, page, tag toggle and
// redraw, the whole visit, and ten Downs typed ahead (bytes, and seconds at
// 2400 bps, ten bits a byte), in both terminal modes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "browse/selection.h"
#include "comm/linemode.h"
#include "door/door_main.h"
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
    // At each wait: the caller's screen as the lean frame just sent began,
    // and the operator's screen it was made for.
    struct Frame {
        LeanScreen from;
        LeanTarget target;
        Screen to;
    };
    std::vector<Frame>* screens = nullptr;
    void Idle(int, int) override {
        if (!rx.empty()) return;
        at_wait.push_back(sent.size());
        if (screens) {
            LeanTarget t;
            const LeanScreen* from = LineLastFrameStart(&t);
            screens->push_back(
                Frame{from ? *from : LeanScreenOf(TheConsole().scr), t, TheConsole().scr});
        }
        if (next < steps.size())
            queue(steps[next++]);
        else
            carrier = false;
    }
};

// The main flow's lists, of kFiles files.
struct Storage : VisitLists {
    Storage() : VisitLists{} { n = kFiles; }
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
            std::memcpy(st.filenames[i], f.Name, 13);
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

// A visit set up as the main flow sets one up for browsing, on `line` in
// port 1 and area 1, over a cleared console, with the output mode `out`
// (and the line's speed `bps` when given) from the start of browsing; the
// end of browsing, the settings, the line, the console and the BIOS are
// given back when it goes.
class BenchVisit {
  public:
    BenchVisit(FossilDriver& line, int avatar, OutputMode out, RecordingBios* bios, long bps = 0) {
        static HeadlessConsole con;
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
        if (bios) {
            SetBios(bios);
            bios->calls.clear();
        }
        LineSettings s;
        s.output = out;
        SetLineSettings(s);
        if (bps) SetLineSpeed(bps);
        LineScreenBegins();
    }
    ~BenchVisit() {
        LineScreenEnds();
        SetLineSettings(LineSettings{});
        SetFossil(nullptr);
        SetConsole(nullptr);
        SetBios(nullptr);
    }
    BenchVisit(const BenchVisit&) = delete;
    BenchVisit& operator=(const BenchVisit&) = delete;
};

// Browsing as the main flow runs it, on a start screen's leftovers, with
// the keys of `steps`; the bytes the caller got for each step (entry 0:
// the first drawing).
std::vector<size_t> Browse(int avatar, OutputMode out, const std::vector<std::string>& steps,
                           std::vector<StepLine::Frame>* screens = nullptr) {
    static RecordingBios bios;
    DizArea& a = TheArea();
    Storage st = a.st;
    StepLine line;
    line.steps = steps;
    line.screens = screens;
    {
        BenchVisit v(line, avatar, out, &bios);
        while (line.carrier) {
            while (FileList(st, a.base.c_str()) == SelectionEnd::EditTags)
                TagList(st, a.base.c_str());
        }
    }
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

bool Blank(uint8_t c) {
    return c == ' ' || c == 0 || c == 255;
}

bool Looks(const Cell& a, const Cell& b) {
    const uint8_t ca = a.ch == 0 ? ' ' : a.ch, cb = b.ch == 0 ? ' ' : b.ch;
    if (ca != cb) return false;
    if (Blank(ca)) return (a.attr & 0xF0) == (b.attr & 0xF0);
    return a.attr == b.attr;
}

// The shortest ANSI.SYS colour code from `cur` to `want` (blink left out):
// the bright, foreground and background numbers that change; a reset
// first, with both colours again, when bright goes off. A blank needs its
// background alone.
size_t AnsiColourBytes(int cur, int want, bool blank) {
    if (blank) return (cur & 0x70) == (want & 0x70) ? 0 : 5; // ESC [ 4 n m
    if (cur == want) return 0;
    if ((cur & 8) && !(want & 8)) return 10; // ESC [ 0 ; 3 n ; 4 n m
    size_t len = 3, params = 0;              // ESC [ ... m
    if (!(cur & 8) && (want & 8)) len += 1, params++;
    if ((cur & 7) != (want & 7)) len += 2, params++;
    if ((cur & 0x70) != (want & 0x70)) len += 2, params++;
    return len + params - 1;
}

size_t Digits(int n) {
    return n >= 10 ? 2 : 1;
}
// ESC [ n f, the count left out when it is 1.
size_t CsiLen(int n) {
    return 3 + (n > 1 ? Digits(n) : 0);
}

// The shortest cursor move from (cx, cy) to (x, y), 1-based, in ANSI.SYS
// or AVATAR/0 codes: absolute, or line feeds / up / down and carriage
// return / backspaces / left / right.
size_t MinMove(int cx, int cy, int x, int y, bool avatar) {
    if (cx == x && cy == y) return 0;
    size_t abs = avatar               ? 4
                 : (x == 1 && y == 1) ? 3
                 : x == 1             ? 3 + Digits(y)
                                      : 4 + Digits(y) + Digits(x);
    if (cx < 1 || cx > 80) return abs;
    size_t v = 0, h = 0;
    if (y > cy) v = avatar ? static_cast<size_t>(y - cy) : std::min<size_t>(y - cy, CsiLen(y - cy));
    if (y < cy) v = avatar ? 2 * static_cast<size_t>(cy - y) : CsiLen(cy - y);
    if (x == 1 && cx != 1) {
        h = 1;
    } else if (x < cx) {
        h = avatar ? static_cast<size_t>(cx - x) : std::min<size_t>(cx - x, CsiLen(cx - x));
    } else if (x > cx) {
        h = avatar ? std::min<size_t>(2 * (x - cx), 1 + 2 * (x - 1))
                   : std::min(CsiLen(x - cx), 1 + CsiLen(x - 1));
    }
    return std::min(abs, v + h);
}

// A lower bound on the bytes that turn the caller's screen `a` into `b`
// (lines 1-24; a cell counts as changed where it looks different, or where
// the door wrote it over the terminal's default colours) for an encoder that writes the changed
// cells line by line, left to right, in ANSI.SYS-level or AVATAR/0 codes, starting in the colour it
// needs first and leaving the cursor anywhere:
// - each changed character: one byte; a blank run to the line's end in one
//   background: the fewer of its changed cells and 3 (an erase); in AVATAR
//   a run of k equal cells: the fewer of k and 3 (a repeat); neither over a
//   cell the door has left as the start screen drew it (it keeps the
//   terminal's own colours there);
// - a gap of g unchanged cells between changed ones: the fewer of g (sent
//   again) and the shortest move over them;
// - from one line with changes to the next: the shortest move from the
//   cell after the last changed one to the next changed one (nothing for
//   the first line: the cursor may stand there);
// - each colour change along the way at its shortest code.
size_t LowerBound(const LeanScreen& a, const Screen& b, const LeanTarget& t, bool avatar) {
    size_t n = 0;
    int cur = -1;
    int lx = 0, ly = 0; // just after the last changed cell, 1-based; 0: none yet
    for (int y = 0; y < 24; y++) {
        int px = -1;
        for (int x = 0; x < 80; x++) {
            const Cell& want = b.cells[y][x];
            if (Looks(a.cells[y][x], want) && a.state[y][x] != LeanCell::kRedraw) continue;
            if (px < 0 && ly > 0) n += MinMove(lx, ly, x + 1, y + 1, avatar);
            if (px >= 0) {
                const size_t g = static_cast<size_t>(x - px - 1);
                n += std::min(g, MinMove(px + 2, y + 1, x + 1, y + 1, avatar));
            }
            ly = y + 1;
            const bool blank = Blank(want.ch);
            const int attr = want.attr & 0x7F;
            if (cur < 0) cur = attr;
            if (avatar) {
                if (blank ? (cur & 0x70) != (attr & 0x70) : cur != attr) n += 3;
            } else {
                n += AnsiColourBytes(cur, attr, blank);
            }
            cur = blank ? ((cur & 0x0F) | (attr & 0x70)) : attr;
            if (blank && !avatar) {
                bool to_end = true;
                int changed = 0;
                for (int i = x; i < 80 && to_end; i++) {
                    to_end = Blank(b.cells[y][i].ch) &&
                             (b.cells[y][i].attr & 0xF0) == (want.attr & 0xF0) &&
                             a.state[y][i] != LeanCell::kBefore;
                    changed +=
                        !Looks(a.cells[y][i], b.cells[y][i]) || a.state[y][i] == LeanCell::kRedraw;
                }
                if (to_end) {
                    n += static_cast<size_t>(std::min(changed, 3));
                    lx = x + 1;
                    break;
                }
            }
            if (avatar) {
                int run = 1;
                while (x + run < 80 && b.cells[y][x + run].ch == want.ch &&
                       (b.cells[y][x + run].attr & 0x7F) == attr &&
                       a.state[y][x + run] != LeanCell::kBefore)
                    run++;
                if (run >= 4) {
                    n += 3;
                    px = x + run - 1;
                    x = px;
                    lx = px + 2;
                    continue;
                }
            }
            n += 1;
            px = x;
            lx = x + 2;
        }
    }
    if (t.x > 0 && t.y > 0) n += ly > 0 ? MinMove(lx > 80 ? 0 : lx, ly, t.x, t.y, avatar) : 0;
    return n;
}

// Lean bytes against the lower bound over the frames after the first
// drawing of a visit with these keys.
void AgainstBound(benchmark::State& state, const std::vector<std::string>& keys, size_t from) {
    const int avatar = static_cast<int>(state.range(0));
    size_t lean = 0, bound = 0;
    for (auto _ : state) {
        std::vector<StepLine::Frame> screens;
        const std::vector<size_t> per = Browse(avatar, OutputMode::kLean, keys, &screens);
        lean = bound = 0;
        for (size_t i = std::max<size_t>(from, 1); i < per.size() && i < screens.size(); i++) {
            lean += per[i];
            bound += LowerBound(screens[i].from, screens[i].to, screens[i].target, avatar != 0);
        }
    }
    state.counters["lean_bytes"] = static_cast<double>(lean);
    state.counters["bound_bytes"] = static_cast<double>(bound);
    state.counters["per_bound"] = static_cast<double>(lean) / static_cast<double>(bound);
    state.SetLabel(avatar ? "AVATAR" : "ANSI");
}

void BM_LeanBound(benchmark::State& state) {
    AgainstBound(state, VisitKeys(), 1);
}

// An untag in the tag list: twelve files tagged, the tag list, the first
// tag removed; only that last frame counts.
void BM_LeanUntag(benchmark::State& state) {
    std::vector<std::string> keys;
    for (int i = 0; i < 12; i++) {
        keys.push_back(" ");
        keys.push_back("2");
    }
    keys.push_back("E");
    keys.push_back(" ");
    AgainstBound(state, keys, keys.size());
}

// A paced line for the browser: bytes leave at `bps` (ten bits a byte) on
// the line's own clock, which moves only while the door sleeps; the
// caller's keys arrive at set times on that clock. Nothing waits for real
// time.
class PacedLine : public RecordingFossil {
  public:
    std::vector<std::pair<long long, std::string>> keys; // (ms, bytes)
    size_t next = 0;
    size_t drawn = 0;        // bytes of the first drawing
    long long last_byte = 0; // when the last byte left, ms from the first key
    bool started = false;
    void Idle(int, int timeout_ms) override {
        if (!started) {
            // The first drawing goes out whole before the first key.
            if (timeout_ms >= 0) {
                Advance(timeout_ms);
                return;
            }
            Advance((Queued() * 10000 + pace_bps - 1) / pace_bps);
            clock_ms = 0;
            drawn = total_sent;
            started = true;
        }
        const long long due = next < keys.size() ? keys[next].first : -1;
        if (timeout_ms >= 0) {
            const long long to = clock_ms + timeout_ms;
            Advance((due >= 0 && due < to ? due : to) - clock_ms);
        } else if (due >= 0) {
            if (due > clock_ms) Advance(due - clock_ms);
        } else {
            // Every key taken and nothing due: the line drains, the caller goes.
            const long long drain = (Queued() * 10000 + pace_bps - 1) / pace_bps;
            Advance(drain);
            last_byte = clock_ms;
            carrier = false;
            return;
        }
        while (next < keys.size() && keys[next].first <= clock_ms)
            queue(keys[next++].second);
    }
};

struct PacedRun {
    size_t bytes = 0; // after the first drawing
    double seconds = 0;
};

PacedRun BrowsePaced(int avatar, long bps,
                     const std::vector<std::pair<long long, std::string>>& keys) {
    DizArea& a = TheArea();
    Storage st = a.st;
    PacedLine line;
    line.record_calls = false;
    line.pace_bps = bps;
    line.keys = keys;
    {
        BenchVisit v(line, avatar, OutputMode::kLean, nullptr, bps);
        while (line.carrier)
            FileList(st, a.base.c_str());
    }
    return {line.total_sent - line.drawn, static_cast<double>(line.last_byte) / 1000.0};
}

// Ten Downs at 4 keys a second against ten Downs typed ahead, on a line
// paced at the drop file's speed: 2400 bps (a reader taking 240 bytes a
// second) and 38400 bps (a fast line: the time from the last key to the
// last byte shows any delay added by holding).
void BM_LeanPaced(benchmark::State& state) {
    const int avatar = static_cast<int>(state.range(0));
    const long bps = state.range(1);
    std::vector<std::pair<long long, std::string>> typed, ahead = {{0, "2222222222"}};
    for (int i = 0; i < 10; i++)
        typed.emplace_back(250LL * i, "2");
    PacedRun t, h, one;
    for (auto _ : state) {
        t = BrowsePaced(avatar, bps, typed);
        h = BrowsePaced(avatar, bps, ahead);
        one = BrowsePaced(avatar, bps, {{0, "2"}});
    }
    state.counters["typed_bytes"] = static_cast<double>(t.bytes);
    state.counters["ahead_bytes"] = static_cast<double>(h.bytes);
    state.counters["typed_s"] = t.seconds;
    state.counters["ahead_s"] = h.seconds;
    state.counters["bytes_ratio"] = static_cast<double>(t.bytes) / static_cast<double>(h.bytes);
    // The caller's wait once the typing stops: from the last key (2.25 s
    // in; the only one typed ahead) to the last byte.
    state.counters["typed_after_last_key_s"] = t.seconds - 2.25;
    state.counters["time_ratio"] = (t.seconds - 2.25) / h.seconds;
    state.counters["first_key_time_ratio"] = t.seconds / h.seconds;
    // From the last key (at 2.25 s) to the last byte; one Down alone.
    state.counters["last_key_to_last_byte_ms"] = (t.seconds - 2.25) * 1000.0;
    state.counters["one_key_to_last_byte_ms"] = one.seconds * 1000.0;
    state.SetLabel(std::string(avatar ? "AVATAR " : "ANSI ") + std::to_string(bps) + " bps");
}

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
BENCHMARK(BM_LeanBound)->Arg(0)->Arg(2);
BENCHMARK(BM_LeanPaced)->Args({0, 2400})->Args({2, 2400})->Args({0, 38400})->Args({2, 38400});
BENCHMARK(BM_LeanUntag)->Arg(0)->Arg(2);

} // namespace
