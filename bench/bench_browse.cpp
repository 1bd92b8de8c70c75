// What the file list costs the caller per action, in both terminal modes:
// a bar move inside the window, a page, a tag toggle and a full redraw.
// bytes_per_action counts the bytes sent for the action alone, from the key
// read that starts it to the next key read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "browse/selection.h"
#include "door/globals.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/headless_console.h"
#include "tests/support/recording_bios.h"
#include "tests/support/recording_fossil.h"

namespace {

// The caller's line: queued bytes are the keys; carrier drops once they are
// all taken, which ends the browser.
class ScriptLine : public RecordingFossil {
  public:
    uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override {
        if (ah == fossil::kStatus && rx.empty()) carrier = false;
        return RecordingFossil::Int14(ah, al, dx);
    }
};

struct Storage {
    NameSlot names[MAX_FILES] = {};
    FileEntry files[MAX_FILES] = {};
    TagTable tags = {};
};

// A file database directory with an empty description file for area 1,
// removed when the run ends.
struct BaseDirectory {
    std::string path;
    BaseDirectory() {
        const char* t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/qrix-bench-XXXXXX";
        if (char* d = mkdtemp(tmpl.data())) path = d;
        mkdir((path + "/txt").c_str(), 0755);
        if (FILE* f = std::fopen((path + "/txt/fdb1.txt").c_str(), "wb")) std::fclose(f);
    }
    ~BaseDirectory() {
        if (path.empty()) return;
        std::remove((path + "/txt/fdb1.txt").c_str());
        rmdir((path + "/txt").c_str());
        rmdir(path.c_str());
    }
};

const std::string& BaseDir() {
    static BaseDirectory dir;
    return dir.path;
}

// Runs the file list of 100 files on the keys `prefix` + `action` and
// returns the bytes sent while the last key was acted on.
size_t ActionBytes(int avatar, const std::string& prefix, const std::string& action) {
    static Storage st;
    static HeadlessConsole con;
    static RecordingBios bios;
    ScriptLine line;
    st = Storage{};
    for (int i = 0; i < 100; i++) {
        std::snprintf(st.files[i].Name, 13, "FILE%04u.ZIP", static_cast<unsigned>(i) % 10000u);
        st.files[i].Size = 1000 + i;
        st.files[i].Downloads = static_cast<int16_t>(i);
        st.files[i].DescPtr = -1;
        std::memcpy(st.names[i], st.files[i].Name, 13);
    }
    ResetVisit();
    PORT = 0;
    AVT_MODE = static_cast<uint8_t>(avatar);
    con.keys.clear();
    con.esc_when_empty = false;
    SetConsole(&con);
    SetFossil(&line);
    SetBios(&bios);
    bios.calls.clear();
    line.queue(prefix + action);
    Selection(st.names, 100, kFileListLayout, BaseDir().c_str(), st.files, &st.tags);
    SetFossil(nullptr);
    SetConsole(nullptr);
    SetBios(nullptr);
    // Bytes between the carrier tests that start the last two key reads.
    size_t reads = 0, bytes = 0;
    const size_t want = prefix.size() + 1; // the key read of the action
    for (const auto& c : line.calls) {
        if (c.ah == fossil::kStatus) reads++;
        if (c.ah == fossil::kTransmitNoWait && reads == want) bytes++;
    }
    return bytes;
}

void Run(benchmark::State& state, const std::string& prefix, const std::string& action) {
    const int avatar = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = ActionBytes(avatar, prefix, action);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_action"] = static_cast<double>(bytes);
    state.SetLabel(avatar ? "AVATAR" : "ANSI");
}

void BM_BarMove(benchmark::State& s) {
    Run(s, "", "B");
}
void BM_Page(benchmark::State& s) {
    Run(s, "", "C");
}
void BM_TagToggle(benchmark::State& s) {
    Run(s, "", " ");
}
void BM_FullRedraw(benchmark::State& s) {
    Run(s, "", "G");
}

BENCHMARK(BM_BarMove)->Arg(2)->Arg(0);
BENCHMARK(BM_Page)->Arg(2)->Arg(0);
BENCHMARK(BM_TagToggle)->Arg(2)->Arg(0);
BENCHMARK(BM_FullRedraw)->Arg(2)->Arg(0);

} // namespace
