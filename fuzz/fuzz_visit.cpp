// A whole visit in-process on arbitrary files and keys. The input makes a
// small BBS with the record builders (the area's names, attribute bytes and
// descriptions, an old tag list, the caller's name and location in the drop
// file), chooses local or remote, ANSI or AVATAR, with or without a start
// screen that pauses (the first keys then answer the pause), the door's own
// keys or the full set (its files then on disk, as archives or not), and gives the
// caller's and the operator's keys; the main flow runs on the headless console and a
// recording line that hangs up once the caller's keys are spent. Checked:
// the visit ends with exit code 0; the cursor stays on the 80x25 screen; the
// caller gets only codes the door itself forms around plain text (no byte of
// a file or a key acts on the caller's terminal, no position off the
// screen); the tag list written is whole and holds exactly the door's tags;
// no descriptor is left open.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "door/door_main.h"
#include "comm/line_state.h"
#include "door/globals.h"
#include "tests/support/recording_bios.h"
#include "platform/bios.h"
#include "radb/taglist.h"
#include "platform/fossil_driver.h"
#include "platform/keys.h"
#include "platform/stop.h"
#include "platform/headless_console.h"
#include "tests/support/recording_fossil.h"
#include "tests/support/records.h"

#include "fuzz/fuzz_common.h"

namespace {

using namespace fuzz;

// The caller's line: the keys are typed after the door's purge at start,
// and the line hangs up once they are spent, as a caller who has typed
// everything and drops the line.
class CallerLine : public RecordingFossil {
  public:
    uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override {
        if (ah == fossil::kPurgeInput) return 0;
        if (ah == fossil::kStatus && rx.empty()) carrier = false;
        return RecordingFossil::Int14(ah, al, dx);
    }
};

// Reads the input front to back; past its end every byte is 0.
struct Reader {
    const uint8_t* d;
    size_t n, at = 0;
    uint8_t u8() { return at < n ? d[at++] : 0; }
    std::string bytes(size_t len) {
        std::string s;
        while (len-- > 0 && at < n)
            s += static_cast<char>(d[at++]);
        return s;
    }
    bool more() const { return at < n; }
};

struct Bbs {
    rec::BbsFixture fx;
    std::string doordir;
    Bbs() {
        doordir = fx.root.path() + "/door";
        rec::MakeDirs(doordir);
        rec::WriteFile(doordir + "/pexil.fnt", std::string(4096, 'p'));
        rec::WriteFile(doordir + "/dos.fnt", std::string(4096, 'd'));
        unsetenv("QRIX_TAGLIST_RECNO_BASE");
        unsetenv("QRIX_DRIVE_C");
        setenv("RA", fx.bbsdir.c_str(), 1);
        SetSettings(ReadSettings(0, nullptr));
    }
};

Bbs& TheBbs() {
    static Bbs* b = new Bbs; // kept to the end: its directory goes at exit
    static const bool removed = [] {
        std::atexit([] { rec::RemoveDir(TheBbs().fx.root.path()); });
        return true;
    }();
    (void)removed;
    return *b;
}

// Every ESC in ANSI mode starts one of the door's codes: a position on the
// screen, a colour, or the screen's clearing.
bool AnsiCode(const std::string& s, size_t& i) {
    int a = 0, b = 0, c = 0, used = 0;
    const char* p = s.c_str() + i;
    if (std::sscanf(p, "\x1b[%d;%dH%n", &a, &b, &used) == 2 && used > 0) {
        if (a < 1 || a > 25 || b < 1 || b > 80) return false;
    } else if (used = 0, std::sscanf(p, "\x1b[%d;%d;%dm%n", &a, &b, &c, &used) == 3 && used > 0) {
        if (a < 0 || a > 1 || b < 30 || b > 37 || c < 40 || c > 47) return false;
    } else if (s.compare(i, 4, "\x1b[2J") == 0) {
        used = 4;
    } else {
        return false;
    }
    i += static_cast<size_t>(used) - 1;
    return true;
}

// AVATAR: ^V^A attr, ^V^H row col, ^V^L attr rows cols, and ^L.
bool AvatarCode(const std::string& s, size_t& i) {
    if (s[i] == 0x0C) return true;
    if (i + 1 >= s.size()) return false;
    const uint8_t cmd = static_cast<uint8_t>(s[i + 1]);
    const size_t args = cmd == 0x01 ? 1 : cmd == 0x08 ? 2 : cmd == 0x0C ? 3 : 0;
    if (args == 0 || i + 1 + args >= s.size() + 0 || i + 2 + args > s.size()) return false;
    if (cmd == 0x08) {
        const uint8_t row = static_cast<uint8_t>(s[i + 2]), col = static_cast<uint8_t>(s[i + 3]);
        if (row < 1 || row > 25 || col < 1 || col > 80) return false;
    }
    if (cmd == 0x0C) {
        const uint8_t rows = static_cast<uint8_t>(s[i + 3]), cols = static_cast<uint8_t>(s[i + 4]);
        if (rows > 25 || cols > 80) return false;
    }
    i += 1 + args;
    return true;
}

void CheckCallerStream(std::string s, bool avatar) {
    // The closing banner is the only text with line ends.
    const std::string banner = kBanner;
    const size_t at = s.rfind(banner);
    if (at != std::string::npos && at + banner.size() == s.size()) s.resize(at);
    for (size_t i = 0; i < s.size(); i++) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        if (b >= 0x20 && b != 0x7F) continue; // text, and the PC's glyphs 80h-FFh
        if (!avatar && b == 0x1B) {
            Check(AnsiCode(s, i));
            continue;
        }
        if (avatar && (b == 0x16 || b == 0x0C)) {
            Check(AvatarCode(s, i));
            continue;
        }
        Check(b == 0);
    }
}

// The list is whole: sound 50-byte records, at most the table's 100, and it
// reads back as that many tags.
void CheckTagList(const std::string& path) {
    const std::string list = rec::ReadFile(path);
    Check(list.size() % 50 == 0 && list.size() <= static_cast<size_t>(MAX_TAGS) * 50);
    const int n = static_cast<int>(list.size() / 50);
    for (int i = 0; i < n; i++) {
        const std::string r = list.substr(static_cast<size_t>(i) * 50, 50);
        const uint8_t len = static_cast<uint8_t>(r[0]);
        Check(len <= 12 && std::memchr(r.data() + 1, 0, len) == nullptr);
        Check(static_cast<uint8_t>(r[13]) <= 15);
        Check(r[46] == 0 && r[47] == 0 && r[48] == 0 && r[49] == 0);
    }
    static TagTable back;
    Check(ReadTagList(&back) == 0 && back.NbTag == n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bbs& b = TheBbs();
    Reader in{data, size};
    const uint8_t flags = in.u8();
    const bool remote = flags & 1, avatar = flags & 2, terminal = flags & 4;

    // The area's files: names and attribute bytes as given, descriptions.
    std::vector<rec::BbsFile> files;
    const int nfiles = in.u8() % 13;
    for (int i = 0; i < nfiles; i++) {
        rec::BbsFile f;
        const uint8_t namelen = in.u8();
        f.hdr.name = in.bytes(12);
        if (namelen > 12) f.hdr.namelen = namelen;
        f.hdr.attr = static_cast<uint8_t>(in.u8() & 0x8F); // mostly offered
        f.hdr.size = static_cast<int32_t>(in.u8()) * 1000;
        f.hdr.str2 = in.bytes(in.u8() % 16);
        f.desc = in.bytes(in.u8());
        // An upload month from the size, for the full key set's new files.
        f.hdr.upload_date = rec::DosDate(2026, 1 + (f.hdr.size / 1000) % 12, 1);
        files.push_back(f);
    }
    b.fx.AddArea(1, files);

    // The full key set, with the files' descriptions as the files themselves
    // in the area's directory (files.ra), so that V lists whatever they hold.
    if (flags & 32) {
        setenv("QRIX_KEYS", "full", 1);
        const std::string dir = b.fx.root.path() + "/AREA1";
        rec::RemoveDir(dir);
        rec::MakeDirs(dir);
        b.fx.WriteFilesRa({rec::FilesRaRec(1, dir)});
        for (const rec::BbsFile& f : files) {
            const std::string n(f.hdr.name.c_str());
            if (!n.empty() && n.find('/') == std::string::npos && n != "." && n != "..")
                rec::WriteFile(dir + "/" + n, f.desc);
        }
    } else {
        unsetenv("QRIX_KEYS");
    }

    // The old tag list.
    std::vector<std::string> recs;
    const int ntags = in.u8() % 9;
    for (int i = 0; i < ntags; i++) {
        const uint8_t namelen = in.u8();
        std::string name = in.bytes(12);
        const int16_t area = static_cast<int16_t>(in.u8() % 3);
        const int16_t recno = static_cast<int16_t>(static_cast<int8_t>(in.u8()));
        std::string r = rec::TagRec(name.substr(0, strnlen(name.c_str(), 12)), area, recno);
        r[0] = static_cast<char>(namelen);
        recs.push_back(r);
    }
    std::remove(b.fx.TagListPath().c_str());
    if (flags & 8) b.fx.WriteTagList(recs);
    const std::string old_list = rec::ReadFile(b.fx.TagListPath());

    // The caller, as the drop file names them.
    const std::string name = in.bytes(in.u8() % 40), location = in.bytes(in.u8() % 30);
    b.fx.WriteExitInfo(remote ? 2400 : 0, name, location, avatar ? 2 : 0, 1,
                       flags & 64 ? "06-15-26" : "");

    // A start screen of 30 full lines without a line end: every byte of it
    // is text, and it pauses where line 24 wraps, so that the first keys of
    // either side are read at the pause.
    const std::string art = b.doordir + "/tag.ans";
    if (flags & 16) {
        std::string pic;
        for (int i = 0; i < 30 * 80; i++)
            pic += static_cast<char>('A' + i % 26);
        rec::WriteFile(art, pic);
    } else {
        std::remove(art.c_str());
    }

    // The keys: each byte with its top bit clear is the caller's, the others
    // the operator's (a letter, or one of the PC's extended keys).
    static HeadlessConsole con;
    static CallerLine line;
    static RecordingBios bios;
    con.keys.clear();
    con.terminal = terminal;
    con.esc_when_empty = !remote; // a remote visit ends with the hang-up
    con.scr = Screen();
    line.calls.clear();
    line.sent.clear();
    line.rx.clear();
    line.carrier = true;
    bios.calls.clear();
    static const int kExtended[] = {kKeyHome, kKeyUp, kKeyPgUp, kKeyEnd, kKeyDown, kKeyPgDn};
    static const char kLetters[] = " \r\x1b"
                                   "eEqQ2468ABVv?";
    while (in.more()) {
        const uint8_t k = in.u8();
        if (!(k & 0x80)) {
            if (remote) line.rx.push_back(k);
        } else if (k & 0x40) {
            con.push(0);
            con.push(kExtended[(k & 0x3F) % 6]);
        } else {
            con.push(kLetters[(k & 0x3F) % (sizeof kLetters - 1)]);
        }
    }
    SetConsole(&con);
    SetFossil(&line);
    SetBios(&bios);

    std::string exe = b.doordir + "/qrix";
    const char* argv[] = {"qrix", "1"};
    DoorHost host;
    host.exe_path = exe.c_str();
    host.check_crc = false;
    InScratch cwd(b.fx.nodedir);
    // Measured for each input: libFuzzer's own symbolizer may take
    // descriptors between inputs.
    StopFd(); // the stop pipe stays for the process
    const int free_fd = LowestFreeFd();
    Check(door_main(remote ? 2 : 1, argv, host) == 0);
    Check(con.scr.cx >= 1 && con.scr.cx <= Screen::W && con.scr.cy >= 1 && con.scr.cy <= Screen::H);
    if (PORT != -1) CheckCallerStream(line.sent, AVT_MODE != 0);
    // A visit that wrote its list (one that ended before the browser leaves
    // the old one) wrote it whole.
    if (rec::FileExists(b.fx.TagListPath()) && rec::ReadFile(b.fx.TagListPath()) != old_list)
        CheckTagList(b.fx.TagListPath());
    Check(LowestFreeFd() == free_fd);
    SetFossil(nullptr);
    SetBios(nullptr);
    return 0;
}
