// Damaged BBS files, one row each: the file, the damage, and what the door
// does with it. Every row runs the whole visit in-process on the test door
// (a small BBS of three files in area 1, the door's fonts and start screen)
// with the one file damaged, and the door must end with exit code 0 and the
// result the row states. docs/bad-input.md is the same table for the sysop,
// and a test holds the two to the same rows.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <random>
#include <string>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "door/door_main.h"
#include "door/globals.h"
#include "tests/support/archives.h"
#include "tests/support/door_env.h"
#include "tests/support/records.h"
#include "tests/support/text.h"

namespace {

// The console that keeps the screen as it was each time the door found no
// key waiting (the last time: when the browser read its quit).
class SnapConsole : public HeadlessConsole {
  public:
    // Overwritten at each poll that finds the queue empty, so after the run it holds the last such
    // screen. It stays a default Screen when the door ends without such a poll.
    Screen at_quit;
    // False after the run means the door never polled with its scripted keys used up. Rows use
    // this to show that the browser was not reached or ended before reading a key.
    bool waited = false;
    // The screen is copied before the base class answers, because with esc_when_empty set that
    // answer can be the quit key, and the door would then draw over what the row wants to see.
    int poll_key() override {
        if (keys.empty()) {
            at_quit = scr;
            waited = true;
        }
        return HeadlessConsole::poll_key();
    }
};

// What one run left behind.
struct Visit {
    // The three pointers are borrowed from locals of the test body and are valid while the row's
    // check runs, not later.
    SnapConsole* con = nullptr;
    DoorEnv* env = nullptr;
    rec::BbsFixture* bbs = nullptr;
    // Starts at -1 so that a visit whose door did not run cannot be taken for exit code 0.
    int rc = -1;
    // Copies of the door's globals, taken after door_main has returned. A port of -1 means local
    // mode.
    int16_t area = 0, port = 0;
    uint8_t avt = 0;

    // The browser as the caller last saw it. A row that expects the door to stop early has to look
    // at final() instead, since this screen is then still the default one.
    const Screen& quit() const { return con->at_quit; }
    // The screen after the door has ended, with its closing banner and the error messages printed
    // on the way out.
    const Screen& final() const { return con->scr; }
    std::string taglist() const { return rec::ReadFile(bbs->TagListPath()); }
    bool has_taglist() const { return rec::FileExists(bbs->TagListPath()); }
    int fonts() const {
        int n = 0;
        for (auto& c : env->bios.calls)
            n += c.what == "font";
        return n;
    }
    // The pane holds `text` on one of its rows.
    bool pane_has(const std::string& text) const {
        // Each row is searched by itself, so a text that wraps onto the next row is not found.
        for (int r = 2; r <= 18; r++)
            if (pane(r).find(text) != std::string::npos) return true;
        return false;
    }
    // The name shown on row `i` (0-based) of the file list.
    std::string listed(int i) const {
        // The list starts at screen row 3 and the name takes 12 columns from column 16. Trailing
        // spaces are cut, so a record with an empty name and a row without a record both give an
        // empty string. A row that must tell them apart checks its neighbours or the pane too.
        std::string t = quit().row_text(3 + i).substr(16, 12);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        return t;
    }
    // Row r (2-18) of the description pane.
    std::string pane(int r) const {
        // The pane is 45 columns wide from column 32. Trailing spaces are cut, so a row of spaces
        // compares equal to an empty string.
        std::string t = quit().row_text(r).substr(32, 45);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        return t;
    }
    // A pane filled with spaces counts as blank, because pane() cuts them off.
    bool pane_blank() const {
        for (int r = 2; r <= 18; r++)
            if (!pane(r).empty()) return false;
        return true;
    }
};

// The C++ standard fixes the sequence of mt19937, so a seed gives the same bytes on each run and
// platform. The rows rely on this: another seed could produce a record or an area number that
// their expected result rules out.
std::string Random(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(g() & 0xFF);
    return s;
}

// The BBS every row starts from.
struct Bbs {
    rec::BbsFixture bbs;
    // The directory of the door's own files, inside the fixture's root so that each row damages
    // its private copy.
    std::string doordir;
    std::vector<rec::BbsFile> files;
    bool remote = false;    // the door started with port 1 (a drop file then decides)
    // Pushed to the console before the door starts. The quit is not listed here, since the console
    // supplies Esc once these are used up.
    std::vector<int> keys;  // the operator's keys before the quit
    bool full_keys = false; // QRIX_KEYS=full

    Bbs() {
        doordir = bbs.root.path() + "/door";
        rec::MakeDirs(doordir);
        const char* names[] = {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"};
        const char* descs[] = {"First file\r\nsecond line", "Second file", ""};
        // The sizes become 1000, 2000 and 3000. The first file has a description of two lines, and
        // the third has none.
        for (int i = 0; i < 3; i++) {
            rec::BbsFile f;
            f.hdr.name = names[i];
            f.hdr.size = 1000 * (i + 1);
            f.desc = descs[i];
            files.push_back(f);
        }
        bbs.AddArea(1, files);
        // A font is 4096 bytes. The two files hold different letters, so a recorded load can be
        // told from the other by its data.
        rec::WriteFile(doordir + "/pexil.fnt", std::string(4096, 'p'));
        rec::WriteFile(doordir + "/dos.fnt", std::string(4096, 'd'));
        rec::WriteFile(doordir + "/tag.ans", "\x1b[2J\x1b[1;33mqrix\x1b[0m\r\n");
    }
    // A header record of area 1 as written, with `edit` applied, the area's
    // header file rewritten from them.
    void EditHdr(const std::function<void(std::vector<rec::HdrRec>&)>& edit) {
        // A copy of the fixture's records. The edit reaches the file but not the fixture, so a
        // second call would start again from the undamaged records and lose the first edit.
        std::vector<rec::HdrRec> recs = bbs.area(1);
        edit(recs);
        rec::WriteFile(bbs.HdrPath(1), rec::HdrFile(recs));
    }
    std::string hdr() const { return rec::ReadFile(bbs.HdrPath(1)); }
    void Replace(const std::string& path, const std::string& bytes) const {
        rec::WriteFile(path, bytes);
    }
    // A directory where the file should be.
    void Directory(const std::string& path) const {
        // The regular file has to go first, because a directory cannot be made where a file of
        // that name exists.
        std::remove(path.c_str());
        rec::MakeDirs(path);
    }
    // A FIFO that nobody writes where the file should be: opening it for
    // reading would block.
    void Fifo(const std::string& path) const {
        std::remove(path.c_str());
        // ASSERT leaves this method and not the test, so the door would still run after a failure
        // here, with the failure already recorded.
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
    }
    // V on the first file with the full key set; files.ra names area 1's
    // directory, where ONE.ZIP is a small archive of two entries.
    std::string areadir() const { return bbs.root.path() + "/AREA1"; }
    std::string filesra() const { return bbs.bbsdir + "/files.ra"; }
    std::string archive() const { return areadir() + "/ONE.ZIP"; }
    // Prepares a visit that presses V. A row calls it before doing its damage, because it writes
    // files.ra and the archive itself and would otherwise put whole files back over the damaged
    // ones.
    void Details() {
        full_keys = true;
        keys = {'V'};
        rec::MakeDirs(areadir());
        // The record for area 2 comes first, so the door finds the right directory only if it
        // compares area numbers and does not simply take the first record.
        bbs.WriteFilesRa({rec::FilesRaRec(2, "C:\\OTHER"), rec::FilesRaRec(1, areadir())});
        ASSERT_TRUE(arc::Write(archive(), "zip", "",
                               {{"README.TXT", "read me", 946684800},
                                {"PROGRAM.EXE", std::string(3000, 'p'), 946684800}}));
    }
    std::string exitinfo() const { return bbs.nodedir + "/exitinfo.bbs"; }
    std::string config() const { return bbs.bbsdir + "/config.ra"; }
    std::string taglist() const { return bbs.TagListPath(); }
    // A drop file of a remote caller in area 1, ANSI, with `edit` applied.
    void Drop(const std::function<void(std::string&)>& edit) {
        // Starts the door with port 1, so that a row which ends in local mode got there because of
        // the drop file and not because of the command line.
        remote = true;
        std::string e = rec::ExitInfo(2400, "Jane Caller", "Paris", 0, 1);
        edit(e);
        rec::WriteFile(exitinfo(), e);
    }
};

// Root reads any file whatever its mode. While the door runs, the rights to
// read and write past file modes are out of the effective set (they stay
// permitted, and come back when the row is checked).
void FileRights(bool on) {
    // Version 3 of the capability interface passes 64 bits as two 32-bit words, hence the array of
    // two below. The pid 0 means the calling thread.
    __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct c[2] = {};
    ASSERT_EQ(syscall(SYS_capget, &h, c), 0);
    for (int bit : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // A capability number is split into word and bit: CAP_DAC_READ_SEARCH is 2, so it is bit 2
        // of word 0, mask 4.
        const uint32_t m = 1u << (bit % 32);
        if (on)
            c[bit / 32].effective |= c[bit / 32].permitted & m;
        else
            c[bit / 32].effective &= ~m;
    }
    ASSERT_EQ(syscall(SYS_capset, &h, c), 0);
}

// The soft limit on the size of a file this process writes: `bytes`, or
// back to the hard limit when negative.
void FileSizeLimit(long bytes) {
    rlimit rl{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &rl), 0);
    rl.rlim_cur = bytes < 0 ? rl.rlim_max : static_cast<rlim_t>(bytes);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &rl), 0);
}

// No scratch file of the tag list's writer is left in `dir`.
bool NoScratch(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened counts as a failure, so the check cannot pass without
    // having looked.
    if (!d) return false;
    bool none = true;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(".taglist.ra.", 0) == 0) none = false;
    closedir(d);
    return none;
}

// One line of the table. The id names the test, and all four texts are compared with the document,
// so a change to one of them has to be made in both places. Build runs before the door and check
// after it. What build changes in the process itself, such as rights, limits or signals, stays in
// force during the run and has to be undone by check.
struct Row {
    const char* id;     // test name
    const char* file;   // the file damaged
    const char* damage; // what is wrong with it
    const char* result; // what the door does
    std::function<void(Bbs&)> build;
    std::function<void(const Visit&)> check;
};

// The length is the value of the directory's length byte when a row wants one that does not match
// the text.
std::string Config(const std::string& dir, int len = -1) {
    return rec::ConfigRa(dir, len);
}

const std::vector<Row>& Rows() {
    // Built at the first call and kept until the program ends. The tests hold indexes into it, and
    // the list of parameters can ask for it at whatever point gtest needs that list.
    static const std::vector<Row> rows = {
        // ---- exitinfo.bbs ----
        {"DropMissing", "exitinfo.bbs", "missing", "local mode, area 1", [](Bbs&) {},
         [](const Visit& r) {
             // The build step is empty because the fixture writes no drop file, and the door gets
             // no port argument.
             EXPECT_EQ(r.port, -1);
             EXPECT_EQ(r.area, 1);
             EXPECT_EQ(r.quit().row_text(25).substr(0, 25), "Local Mode. <Esc> to quit");
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
         }},
        {"DropDirectory", "exitinfo.bbs", "a directory", "as missing: local mode, area 1",
         [](Bbs& b) {
             // Set directly and not through Drop, which would write a regular file at this path.
             b.remote = true;
             b.Directory(b.exitinfo());
         },
         [](const Visit& r) {
             EXPECT_EQ(r.port, -1);
             // The door was started with port 1, yet nothing went to the line: local mode was
             // chosen before the first byte could be sent.
             EXPECT_EQ(r.env->line.calls.size(), 0u);
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
         }},
        {"DropFifo", "exitinfo.bbs", "a FIFO", "as missing: local mode, area 1",
         [](Bbs& b) {
             b.remote = true;
             b.Fifo(b.exitinfo());
         },
         [](const Visit& r) {
             EXPECT_EQ(r.port, -1);
             EXPECT_EQ(r.area, 1);
         }},
        {"DropEmpty", "exitinfo.bbs", "empty", "baud rate 0: local mode, area 1",
         [](Bbs& b) { b.Drop([](std::string& e) { e.clear(); }); },
         [](const Visit& r) {
             // An empty file yields a baud rate of 0, which the door takes as a local session even
             // though the file exists.
             EXPECT_EQ(r.port, -1);
             EXPECT_EQ(r.area, 1);
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
         }},
        {"DropCutAfterBaud", "exitinfo.bbs", "cut after the baud rate (2 bytes)",
         "remote; name and location empty, AVATAR (start value), area 1",
         [](Bbs& b) { b.Drop([](std::string& e) { e.resize(2); }); },
         [](const Visit& r) {
             // Two bytes are enough for the 2400 bps, so the session is remote, and port argument
             // 1 becomes port 0. The fields past the cut keep their start values.
             EXPECT_EQ(r.port, 0);
             EXPECT_EQ(r.avt, 1);
             EXPECT_EQ(r.area, 1);
             // The status line keeps its fixed words around the two empty texts, which leaves two
             // spaces after "of".
             EXPECT_EQ(r.quit().row_text(25).substr(0, 29), " of  (2400 bps) - Area #1    ");
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
         }},
        {"DropCutInName", "exitinfo.bbs", "cut inside the name's characters",
         "name empty (a text is taken only whole), area 1",
         [](Bbs& b) { b.Drop([](std::string& e) { e.resize(245); }); },
         [](const Visit& r) {
             // The name's length byte is at 241, so 245 bytes keep it and three of the eleven
             // characters. Those three are not shown, because the text is dropped when it is not
             // complete.
             EXPECT_EQ(r.quit().row_text(25).substr(0, 17), " of  (2400 bps) -");
             EXPECT_EQ(r.area, 1);
         }},
        {"DropCutBeforeFlags", "exitinfo.bbs", "cut before the terminal flags (676 bytes)",
         "name and location read, AVATAR (start value), area 1",
         [](Bbs& b) { b.Drop([](std::string& e) { e.resize(676); }); },
         [](const Visit& r) {
             // With 676 bytes the last offset is 675, just before the flags byte at 676. Both
             // texts lie before the cut and are read whole, while the terminal mode stays at its
             // start value 1.
             EXPECT_EQ(r.avt, 1);
             EXPECT_EQ(r.area, 1);
             EXPECT_EQ(r.quit().row_text(25).substr(0, 44),
                       "Jane Caller of Paris (2400 bps) - Area #1   ");
         }},
        {"DropCutInArea", "exitinfo.bbs", "cut inside the area word (1197 bytes)", "area 1",
         [](Bbs& b) {
             b.Drop([](std::string& e) {
                 // The word is set to 7 and then cut in half by the resize. Had the door used the
                 // byte that is left, the area could come out as something other than 1.
                 rec::PutU16(e, 1196, 7);
                 e.resize(1197);
             });
         },
         [](const Visit& r) {
             EXPECT_EQ(r.area, 1);
             // The flags byte at 676 lies before this cut, so the ANSI setting in the file
             // replaces the start value.
             EXPECT_EQ(r.avt, 0);
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
         }},
        {"DropLastCallNotADate", "exitinfo.bbs", "last-call date \"13-45-9X\"",
         "with QRIX_KEYS=full, N says \"New files: no date of the last call\"; the list stays",
         [](Bbs& b) {
             b.Drop([](std::string& e) { rec::PutLastCall(e, "13-45-9X"); });
             b.full_keys = true;
             b.keys = {'N'};
         },
         [](const Visit& r) {
             // The message takes the last row of the pane, and the file list beside it is
             // unchanged.
             EXPECT_EQ(r.pane(18), "New files: no date of the last call");
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
             EXPECT_EQ(r.listed(2), "THREE.ZIP");
         }},
        {"DropLastCallLengthOver", "exitinfo.bbs", "last-call date's length byte 255",
         "as no date: N says so; the list stays",
         [](Bbs& b) {
             b.Drop([](std::string& e) { rec::PutLastCall(e, "06-15-26", 255); });
             b.full_keys = true;
             b.keys = {'N'};
         },
         [](const Visit& r) {
             EXPECT_EQ(r.pane(18), "New files: no date of the last call");
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
         }},
        {"DropNameLengthOver", "exitinfo.bbs", "name length byte 255",
         "name clamped to 35 characters",
         [](Bbs& b) {
             // The length byte says 255 but the field has room for 35 characters. A door that
             // believed the byte would run on into the fields behind it. Instead the status line
             // shows 35 times N and then goes on with " of P" from Paris.
             b.Drop([](std::string& e) { rec::PutPStr(e, 241, std::string(35, 'N'), 255); });
         },
         [](const Visit& r) {
             EXPECT_EQ(r.quit().row_text(25).substr(0, 40), std::string(35, 'N') + " of P");
         }},
        {"DropLocationLengthOver", "exitinfo.bbs", "location length byte 200",
         "location clamped to 25 characters",
         [](Bbs& b) {
             b.Drop([](std::string& e) {
                 rec::PutPStr(e, 277, std::string(25, 'L'), 200);
                 // The length byte is at 277 and the 25 characters are at 278 to 302, so the X
                 // lands at 303. The expected 42 columns are 15 for the name part, 25 for the
                 // location and 2 for " (", with no X between them.
                 e[277 + 26] = 'X'; // the byte after the field is not shown
             });
         },
         [](const Visit& r) {
             EXPECT_EQ(r.quit().row_text(25).substr(0, 42),
                       "Jane Caller of " + std::string(25, 'L') + " (");
         }},
        {"DropAllFlags", "exitinfo.bbs", "terminal flags byte 0FFh", "AVATAR (bit 1 only: 2)",
         [](Bbs& b) { b.Drop([](std::string& e) { e[676] = '\xFF'; }); },
         [](const Visit& r) { EXPECT_EQ(r.avt, 2); }},
        {"DropNegativeArea", "exitinfo.bbs", "area -1",
         "fdb-1.hdr looked up: \"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) { b.Drop([](std::string& e) { rec::PutU16(e, 1196, 0xFFFF); }); },
         [](const Visit& r) {
             // The area is a signed 16-bit number, so FFFFh is -1. It is not corrected to area 1:
             // the door looks for that area's header file, does not find it, and ends without
             // browsing or writing a tag list.
             EXPECT_EQ(r.area, -1);
             EXPECT_FALSE(r.con->waited);
             EXPECT_FALSE(r.has_taglist());
         }},
        {"DropHugeArea", "exitinfo.bbs", "area 32767",
         "fdb32767.hdr missing: \"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) { b.Drop([](std::string& e) { rec::PutU16(e, 1196, 32767); }); },
         [](const Visit& r) {
             EXPECT_EQ(r.area, 32767);
             EXPECT_FALSE(r.con->waited);
         }},
        {"DropRandom", "exitinfo.bbs", "1198 random bytes",
         "fields as the bytes give them; here an area without a header file: \"La base de fichiers "
         "RA est introuvable!\"",
         [](Bbs& b) { b.Drop([](std::string& e) { e = Random(1198, 11); }); },
         [](const Visit& r) {
             // The area itself is not spelled out. It is enough that these bytes do not name area
             // 1, the one area the fixture has.
             EXPECT_NE(r.area, 1);
             EXPECT_FALSE(r.con->waited);
             EXPECT_FALSE(r.has_taglist());
         }},
        // ---- config.ra ----
        {"ConfigMissing", "config.ra", "missing",
         "\"Erreur - <path> introuvable ou inaccessible.\"",
         [](Bbs& b) { std::remove(b.config().c_str()); },
         [](const Visit& r) {
             // The search begins at the slash, because the directory in front of it belongs to the
             // fixture and is not fixed.
             EXPECT_TRUE(FindRow(r.final(), "/config.ra introuvable ou inaccessible."))
                 << Dump(r.final());
             EXPECT_FALSE(r.has_taglist());
         }},
        {"ConfigDirectory", "config.ra", "a directory",
         "as missing: \"Erreur - <path> introuvable ou inaccessible.\"",
         [](Bbs& b) { b.Directory(b.config()); },
         [](const Visit& r) {
             EXPECT_TRUE(FindRow(r.final(), "/config.ra introuvable ou inaccessible."))
                 << Dump(r.final());
         }},
        {"ConfigFifo", "config.ra", "a FIFO",
         "as missing: \"Erreur - <path> introuvable ou inaccessible.\"",
         [](Bbs& b) { b.Fifo(b.config()); },
         [](const Visit& r) {
             EXPECT_TRUE(FindRow(r.final(), "/config.ra introuvable ou inaccessible."))
                 << Dump(r.final());
         }},
        {"ConfigEmpty", "config.ra", "empty",
         "FileBasePath empty -> \"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) { b.Replace(b.config(), ""); },
         [](const Visit& r) {
             // The message is 39 characters long, so the whole text is compared and it has to
             // start at the left edge of row 1.
             EXPECT_EQ(r.final().row_text(1).substr(0, 39),
                       "La base de fichiers RA est introuvable!")
                 << Dump(r.final());
             EXPECT_FALSE(r.has_taglist());
         }},
        {"ConfigCutBeforeField", "config.ra", "cut before offset 3089",
         "FileBasePath empty -> \"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) { b.Replace(b.config(), Config(b.bbs.filesdir).substr(0, 3089)); },
         [](const Visit& r) {
             // The length byte of FileBasePath sits at 3089, so the 3089 bytes kept end just
             // before it.
             EXPECT_EQ(r.final().row_text(1).substr(0, 39),
                       "La base de fichiers RA est introuvable!");
         }},
        {"ConfigCutAfterLength", "config.ra", "cut right after the length byte",
         "FileBasePath empty -> \"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) { b.Replace(b.config(), Config(b.bbs.filesdir).substr(0, 3090)); },
         [](const Visit& r) {
             // One byte more than the row above: the length is there, but none of the characters
             // it counts. The door uses what is present, which is an empty directory again.
             EXPECT_EQ(r.final().row_text(1).substr(0, 39),
                       "La base de fichiers RA est introuvable!");
         }},
        {"ConfigCutInText", "config.ra", "cut inside the directory text",
         "the characters there: another directory -> \"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) {
             std::string c = Config(b.bbs.filesdir);
             // The text starts at 3090, so this keeps all but its last two characters. With a
             // directory of 20 characters the file would be 3108 bytes and the text 18.
             b.Replace(b.config(), c.substr(0, 3090 + b.bbs.filesdir.size() - 2));
         },
         [](const Visit& r) {
             EXPECT_EQ(r.final().row_text(1).substr(0, 39),
                       "La base de fichiers RA est introuvable!");
         }},
        {"ConfigLengthOverWithNul", "config.ra", "length byte 255, the directory then zeros",
         "clamped to 60; the text ends at its NUL: the file list",
         [](Bbs& b) { b.Replace(b.config(), Config(b.bbs.filesdir, 255)); },
         [](const Visit& r) {
             // The clamp alone would leave a text of 60 with zeros at its end. The path works
             // because the text also stops at the first zero after the real directory.
             EXPECT_EQ(r.listed(0), "ONE.ZIP") << Dump(r.quit());
             EXPECT_TRUE(r.has_taglist());
         }},
        {"ConfigTextOver60", "config.ra", "length byte 255 over 255 non-zero characters",
         "clamped to 60 characters: no such directory -> \"La base de fichiers RA est "
         "introuvable!\"",
         [](Bbs& b) {
             std::string c = Config(b.bbs.filesdir, 255);
             c.resize(3090);
             // Replaces everything from the first character on, so there is no zero among the 60
             // characters to end the text early, as there was in the row above.
             c += std::string(255, 'D');
             b.Replace(b.config(), c);
         },
         [](const Visit& r) {
             EXPECT_EQ(r.final().row_text(1).substr(0, 39),
                       "La base de fichiers RA est introuvable!");
         }},
        {"ConfigTrailingBackslash", "config.ra", "directory with a trailing backslash",
         "the backslash dropped: the file list",
         [](Bbs& b) { b.Replace(b.config(), Config(b.bbs.filesdir + "\\")); },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "ONE.ZIP"); }},
        {"ConfigRandom", "config.ra", "4000 random bytes",
         "no such directory -> \"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) { b.Replace(b.config(), Random(4000, 12)); },
         [](const Visit& r) {
             EXPECT_EQ(r.final().row_text(1).substr(0, 39),
                       "La base de fichiers RA est introuvable!");
         }},
        // ---- fdb<N>.hdr ----
        {"HdrMissing", "fdb<N>.hdr", "missing", "\"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) { std::remove(b.bbs.HdrPath(1).c_str()); },
         [](const Visit& r) {
             EXPECT_EQ(r.final().row_text(1).substr(0, 39),
                       "La base de fichiers RA est introuvable!");
             EXPECT_FALSE(r.has_taglist());
         }},
        {"HdrDirectory", "fdb<N>.hdr", "a directory",
         "as missing: \"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) { b.Directory(b.bbs.HdrPath(1)); },
         [](const Visit& r) {
             EXPECT_EQ(r.final().row_text(1).substr(0, 39),
                       "La base de fichiers RA est introuvable!");
         }},
        {"HdrFifo", "fdb<N>.hdr", "a FIFO",
         "as missing: \"La base de fichiers RA est introuvable!\"",
         [](Bbs& b) { b.Fifo(b.bbs.HdrPath(1)); },
         [](const Visit& r) {
             EXPECT_EQ(r.final().row_text(1).substr(0, 39),
                       "La base de fichiers RA est introuvable!");
         }},
        {"HdrEmpty", "fdb<N>.hdr", "empty", "file list empty; taglist.ra written (empty)",
         [](Bbs& b) { b.Replace(b.bbs.HdrPath(1), ""); },
         [](const Visit& r) {
             // An empty header file is a valid area with no records. Unlike a missing one it lets
             // the browser start and wait for a key.
             EXPECT_TRUE(r.con->waited);
             EXPECT_EQ(r.listed(0), "");
             EXPECT_TRUE(r.pane_blank());
             EXPECT_TRUE(r.has_taglist());
             EXPECT_EQ(r.taglist().size(), 0u);
         }},
        {"HdrCutBeforeAttribute", "fdb<N>.hdr", "cut before the 2nd record's attribute byte",
         "1 file", [](Bbs& b) { b.Replace(b.bbs.HdrPath(1), b.hdr().substr(0, 194 + 71)); },
         [](const Visit& r) {
             // A record is 194 bytes. The file keeps the first record and 71 bytes of the second,
             // which ends before the attribute byte, and without that byte the second record is
             // not offered.
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
             EXPECT_EQ(r.listed(1), "");
         }},
        {"HdrCutAfterAttribute", "fdb<N>.hdr", "cut after the 2nd record's attribute byte",
         "2 files; the cut one has its fields up to the cut, no description",
         [](Bbs& b) { b.Replace(b.bbs.HdrPath(1), b.hdr().substr(0, 194 + 100)); },
         [](const Visit& r) {
             // This time 100 bytes of the second record are left. The attribute is among them, so
             // the record is offered with its name, and the third record is gone.
             EXPECT_EQ(r.listed(1), "TWO.ZIP");
             EXPECT_EQ(r.listed(2), "");
         }},
        {"HdrNameLengthOver", "fdb<N>.hdr", "name length byte 200", "name clamped to 12 characters",
         [](Bbs& b) {
             b.EditHdr([](std::vector<rec::HdrRec>& v) {
                 v[0].name = "ABCDEFGHIJKLMNOP";
                 // The name has 16 letters and claims 200, while the list shows the first 12, the
                 // width of the field.
                 v[0].namelen = 200;
             });
         },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "ABCDEFGHIJKL"); }},
        {"HdrNameLengthZero", "fdb<N>.hdr", "name length byte 0", "empty name, still offered",
         [](Bbs& b) { b.EditHdr([](std::vector<rec::HdrRec>& v) { v[0].namelen = 0; }); },
         [](const Visit& r) {
             EXPECT_EQ(r.listed(0), "");
             // Row 0 reads as empty either way. The second file on row 1 and the first file's
             // description in the pane show that the nameless record still holds its place.
             EXPECT_EQ(r.listed(1), "TWO.ZIP");
             EXPECT_EQ(r.pane(2), "First file");
         }},
        {"HdrAttributeAll", "fdb<N>.hdr", "attribute byte 0FFh", "record not offered",
         [](Bbs& b) { b.EditHdr([](std::vector<rec::HdrRec>& v) { v[0].attr = 0xFF; }); },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "TWO.ZIP"); }},
        {"HdrNegativeSize", "fdb<N>.hdr", "size -5", "shown as \"-5 bytes\"",
         [](Bbs& b) { b.EditHdr([](std::vector<rec::HdrRec>& v) { v[0].size = -5; }); },
         [](const Visit& r) { EXPECT_EQ(r.quit().row_text(20).substr(31, 8), "-5 bytes"); }},
        {"HdrDescPtrHuge", "fdb<N>.hdr", "description offset 7FFFFFFFh",
         "beyond the end of fdb<N>.txt: pane blank",
         [](Bbs& b) { b.EditHdr([](std::vector<rec::HdrRec>& v) { v[0].descptr = 0x7FFFFFFF; }); },
         [](const Visit& r) { EXPECT_TRUE(r.pane_blank()) << Dump(r.quit()); }},
        {"HdrDescPtrNegative", "fdb<N>.hdr", "description offset -2", "no description: pane blank",
         [](Bbs& b) { b.EditHdr([](std::vector<rec::HdrRec>& v) { v[0].descptr = -2; }); },
         [](const Visit& r) { EXPECT_TRUE(r.pane_blank()); }},
        {"HdrDescPtrMostNegative", "fdb<N>.hdr", "description offset 80000000h (most negative)",
         "no description: pane blank",
         [](Bbs& b) {
             b.EditHdr([](std::vector<rec::HdrRec>& v) {
                 // Two records are damaged this way, so the most negative value is met for the
                 // file under the bar and for the one next to it.
                 v[0].descptr = INT32_MIN;
                 v[1].descptr = INT32_MIN;
             });
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_blank()); }},
        {"HdrSecondStringOver", "fdb<N>.hdr", "second string length byte 200",
         "tag's record takes 15 characters",
         [](Bbs& b) {
             b.EditHdr([](std::vector<rec::HdrRec>& v) {
                 v[0].str2 = std::string(20, 'U');
                 v[0].str2len = 200;
             });
             // The space key tags the file under the bar, which makes the door copy the second
             // string into a tag record.
             b.keys = {' '};
         },
         [](const Visit& r) {
             std::string list = r.taglist();
             ASSERT_EQ(list.size(), 50u);
             rec::TagFields t = rec::ParseTagRec(list);
             EXPECT_EQ(t.name, "ONE.ZIP");
             EXPECT_EQ(t.str2, std::string(15, 'U'));
             // The name takes bytes 0 to 12 of the record, a length byte and 12 characters, so
             // byte 13 is the length of the second string. It is written as 15 and not as the 200
             // that was read.
             EXPECT_EQ(static_cast<uint8_t>(list[13]), 15);
         }},
        {"HdrRandom", "fdb<N>.hdr", "random bytes (10 records' worth)",
         "the records whose attribute lets them through, names up to 12",
         [](Bbs& b) { b.Replace(b.bbs.HdrPath(1), Random(1940, 13)); },
         [](const Visit& r) {
             // Which records get through depends on the bytes, so the row asks no more than that
             // the browser ran to its quit and the tag list was written.
             EXPECT_TRUE(r.con->waited);
             EXPECT_TRUE(r.has_taglist());
         }},
        // ---- fdb<N>.txt ----
        {"TxtMissing", "fdb<N>.txt", "missing",
         "browsing ends at the first bar; taglist.ra written",
         [](Bbs& b) { std::remove(b.bbs.TxtPath(1).c_str()); },
         [](const Visit& r) {
             // The door stops before it polls for the quit key, yet it still goes through the step
             // that saves the tags.
             EXPECT_FALSE(r.con->waited);
             EXPECT_TRUE(r.has_taglist());
         }},
        {"TxtDirectory", "fdb<N>.txt", "a directory", "as missing: browsing ends at the first bar",
         [](Bbs& b) { b.Directory(b.bbs.TxtPath(1)); },
         [](const Visit& r) {
             EXPECT_FALSE(r.con->waited);
             EXPECT_TRUE(r.has_taglist());
         }},
        {"TxtFifo", "fdb<N>.txt", "a FIFO", "as missing: browsing ends at the first bar",
         [](Bbs& b) { b.Fifo(b.bbs.TxtPath(1)); },
         [](const Visit& r) {
             EXPECT_FALSE(r.con->waited);
             EXPECT_TRUE(r.has_taglist());
         }},
        {"TxtEmpty", "fdb<N>.txt", "empty", "pane blank",
         [](Bbs& b) { b.Replace(b.bbs.TxtPath(1), ""); },
         [](const Visit& r) {
             // The file exists, so browsing goes on, unlike in the rows above. There is just
             // nothing to show.
             EXPECT_TRUE(r.con->waited);
             EXPECT_TRUE(r.pane_blank());
         }},
        {"TxtShort", "fdb<N>.txt", "cut inside the first description", "the bytes there shown",
         [](Bbs& b) { b.Replace(b.bbs.TxtPath(1), "First f"); },
         [](const Visit& r) {
             // The header still gives the old offset of the description. Reading ends at the end
             // of the file, and the rest of the pane stays blank.
             EXPECT_EQ(r.pane(2), "First f");
             EXPECT_EQ(r.pane(3), "");
         }},
        {"TxtLeadingNul", "fdb<N>.txt", "NUL at the description's start", "pane blank",
         [](Bbs& b) {
             std::string t = rec::ReadFile(b.bbs.TxtPath(1));
             // The text ends at its first zero byte, so nothing after it is shown although the
             // bytes are all there.
             t[0] = '\0';
             b.Replace(b.bbs.TxtPath(1), t);
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_blank()); }},
        {"TxtTerminalCodes", "fdb<N>.txt",
         "ESC, AVATAR, bell, backspace, tab, form feed, 01h bytes",
         "each shown as a space; nothing outside the pane changes",
         [](Bbs& b) {
             b.Replace(b.bbs.TxtPath(1), "A\x1b[2J\x16\x08\x01\x01\x07\x08\x09\x0c\x19Z");
         },
         [](const Visit& r) {
             // The ESC becomes the one space after A, while the printable "[2J" stays as text. The
             // nine control bytes after it become nine spaces before the Z. Passed on as they are,
             // the bytes could have cleared the screen or moved the cursor.
             EXPECT_EQ(r.pane(2), "A [2J         Z") << Dump(r.quit());
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
         }},
        {"TxtLoneLineEnds", "fdb<N>.txt", "lone CR and lone LF",
         "each also swallows the byte after it",
         [](Bbs& b) { b.Replace(b.bbs.TxtPath(1), "ab\rXcd\nYef"); },
         [](const Visit& r) {
             // CR or LF ends the row, and the byte after it is skipped as the second half of a
             // line end. X and Y disappear in this way.
             EXPECT_EQ(r.pane(2), "ab");
             EXPECT_EQ(r.pane(3), "cd");
             EXPECT_EQ(r.pane(4), "ef");
         }},
        {"TxtRandom", "fdb<N>.txt", "2000 random bytes",
         "at most 720 bytes, 17 rows of 45; control bytes as spaces",
         [](Bbs& b) { b.Replace(b.bbs.TxtPath(1), Random(2000, 14)); },
         [](const Visit& r) {
             EXPECT_TRUE(r.con->waited);
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
             // The 17 rows of 45 have room for 765 characters, more than the 720 read, but line
             // ends can use up rows sooner. The row below the pane has to stay blank whatever the
             // bytes are.
             EXPECT_EQ(r.quit().row_text(19).substr(32, 45), std::string(45, ' '));
         }},
        // ---- taglist.ra ----
        {"TagsMissing", "taglist.ra", "missing", "no tags; written with this visit's tags",
         [](Bbs&) {},
         [](const Visit& r) {
             EXPECT_TRUE(r.has_taglist());
             // The file is created even without a tag, with a length of zero.
             EXPECT_EQ(r.taglist().size(), 0u);
         }},
        {"TagsDirectory", "taglist.ra", "a directory",
         "no tags loaded; cannot be replaced: the operator is told the tags were not saved",
         [](Bbs& b) { b.Directory(b.taglist()); },
         [](const Visit& r) {
             // The visit itself is normal. The trouble shows at the end, when the list is saved,
             // and the message stands on the final screen.
             EXPECT_TRUE(r.con->waited);
             EXPECT_TRUE(FindRow(r.final(), "taglist.ra could not be written")) << Dump(r.final());
         }},
        {"TagsFifo", "taglist.ra", "a FIFO",
         "no list: no tags; replaced by a regular file with this visit's tags",
         [](Bbs& b) { b.Fifo(b.taglist()); },
         [](const Visit& r) {
             struct stat st;
             // lstat does not follow links, so it reports what is really at the path after the
             // door has saved.
             ASSERT_EQ(lstat(r.bbs->TagListPath().c_str(), &st), 0);
             EXPECT_TRUE(S_ISREG(st.st_mode));
             EXPECT_EQ(r.taglist().size(), 0u);
         }},
        {"TagsSymlink", "taglist.ra", "a symbolic link to another tag list",
         "no list: the target neither shown nor copied; the link replaced by a regular file",
         [](Bbs& b) {
             // The link points to a valid list with one tag. Opening the path without regard to
             // links would load that tag, and writing through it would change the other file.
             rec::WriteFile(b.bbs.root.path() + "/other", rec::TagRec("SECRET.TXT", 1, 0));
             ASSERT_EQ(symlink((b.bbs.root.path() + "/other").c_str(), b.taglist().c_str()), 0);
         },
         [](const Visit& r) {
             // A blank tag column means that the target's tag was not loaded.
             EXPECT_EQ(r.quit().row_text(3).substr(1, 12), std::string(12, ' '));
             struct stat st;
             ASSERT_EQ(lstat(r.bbs->TagListPath().c_str(), &st), 0);
             EXPECT_TRUE(S_ISREG(st.st_mode));
             EXPECT_EQ(r.taglist().size(), 0u);
             // The target has its old bytes, so the save replaced the link and did not write
             // through it.
             EXPECT_EQ(rec::ReadFile(r.bbs->root.path() + "/other"),
                       rec::TagRec("SECRET.TXT", 1, 0));
         }},
        {"TagsUnreadable", "taglist.ra", "cannot be read (permission refused)",
         "left exactly as it was, no tags loaded; the operator is told its path and why",
         [](Bbs& b) {
             b.Replace(b.taglist(), rec::TagRec("KEEP.ZIP", 1, 0));
             ASSERT_EQ(chmod(b.taglist().c_str(), 0), 0);
             // Stays in force after build returns, so the door runs without these rights. For root
             // the mode 0 set above would otherwise refuse nothing.
             FileRights(false);
         },
         [](const Visit& r) {
             // Comes first, because the next line reads a file whose mode is still 0.
             FileRights(true);
             EXPECT_EQ(r.taglist(), rec::TagRec("KEEP.ZIP", 1, 0));
             // The door browses with no tags and must not save that empty list over the file it
             // could not read.
             EXPECT_EQ(r.quit().row_text(3).substr(1, 12), std::string(12, ' '));
             EXPECT_TRUE(FindRow(r.final(), "/taglist.ra: Permission denied")) << Dump(r.final());
             EXPECT_TRUE(FindRow(r.final(), "taglist.ra could not be read")) << Dump(r.final());
         }},
        {"TagsEmpty", "taglist.ra", "empty", "no tags; written back empty",
         [](Bbs& b) { b.Replace(b.taglist(), ""); },
         [](const Visit& r) { EXPECT_EQ(r.taglist().size(), 0u); }},
        {"TagsCutInRecord", "taglist.ra", "one record cut after 20 bytes",
         "tag kept, area 0 and record 0; written back as such",
         [](Bbs& b) { b.Replace(b.taglist(), rec::TagRec("ONE.ZIP", 1, 0).substr(0, 20)); },
         [](const Visit& r) {
             std::string list = r.taglist();
             // Written back at the full record size of 50 bytes although 20 were read. The name
             // lies in bytes 0 to 12 and is whole, while the area and record number behind the cut
             // come back as 0.
             ASSERT_EQ(list.size(), 50u);
             rec::TagFields t = rec::ParseTagRec(list);
             EXPECT_EQ(t.name, "ONE.ZIP");
             EXPECT_EQ(t.area, 0);
             EXPECT_EQ(t.recno, 0);
             EXPECT_EQ(t.size, 0);
         }},
        {"TagsNameLengthOver", "taglist.ra", "name length byte 255", "name clamped to 12; tag kept",
         [](Bbs& b) {
             std::string t = rec::TagRec("ABCDEFGHIJKLMN", 1, 1);
             // The length byte is overwritten after the record is built from a name of 14 letters,
             // two more than the field holds.
             t[0] = '\xFF';
             b.Replace(b.taglist(), t);
         },
         [](const Visit& r) {
             rec::TagFields t = rec::ParseTagRec(r.taglist());
             EXPECT_EQ(t.name, "ABCDEFGHIJKL");
             // The byte written back is the clamped 12, so the damage does not go into the new
             // list.
             EXPECT_EQ(static_cast<uint8_t>(r.taglist()[0]), 12);
             // The tag column.
             EXPECT_EQ(r.quit().row_text(3).substr(1, 12), "ABCDEFGHIJKL");
         }},
        {"TagsNegativeFields", "taglist.ra", "area -1 and record -1",
         "tag kept as it is; its header fields zero",
         [](Bbs& b) { b.Replace(b.taglist(), rec::TagRec("ONE.ZIP", -1, -1, "junk", 7, 99)); },
         [](const Visit& r) {
             rec::TagFields t = rec::ParseTagRec(r.taglist());
             EXPECT_EQ(t.area, -1);
             EXPECT_EQ(t.recno, -1);
             // The old list held "junk" and other values in these fields. They come back empty, so
             // the door does not trust them: it takes them from the area's header file, and record
             // -1 has none there.
             EXPECT_EQ(t.size, 0);
             EXPECT_EQ(t.str2, "");
             EXPECT_EQ(t.attr, 0);
         }},
        {"TagsRecordBeyondEnd", "taglist.ra", "record index 32767 of area 1",
         "tag kept; header fields zero (no such record)",
         [](Bbs& b) { b.Replace(b.taglist(), rec::TagRec("FAR.ZIP", 1, 32767)); },
         [](const Visit& r) {
             rec::TagFields t = rec::ParseTagRec(r.taglist());
             EXPECT_EQ(t.name, "FAR.ZIP");
             EXPECT_EQ(t.recno, 32767);
             // Area 1 has three records, so the lookup of index 32767 finds none. The tag keeps
             // its name and number all the same.
             EXPECT_EQ(t.size, 0);
         }},
        {"TagsTooMany", "taglist.ra", "120 records", "the first 100 loaded and written back",
         [](Bbs& b) {
             // The names carry their index, which lets the check see which records were kept. They
             // belong to area 9, an area the fixture does not have.
             std::string l;
             for (int i = 0; i < 120; i++)
                 l += rec::TagRec("T" + std::to_string(i), 9, static_cast<int16_t>(i));
             b.Replace(b.taglist(), l);
         },
         [](const Visit& r) {
             std::string list = r.taglist();
             // 100 records of 50 bytes are 5000, and the last starts at 4950. T99 there shows that
             // the first hundred were kept in their order.
             ASSERT_EQ(list.size(), 5000u);
             EXPECT_EQ(rec::ParseTagRec(list.substr(4950)).name, "T99");
         }},
        {"TagsRandom", "taglist.ra", "777 random bytes",
         "16 tags (one per 50 bytes begun), names up to 12",
         [](Bbs& b) { b.Replace(b.taglist(), Random(777, 15)); },
         [](const Visit& r) {
             std::string list = r.taglist();
             // 777 bytes are 15 whole records and 27 bytes of another. The one that is cut counts
             // as a tag too, which makes 16, and each is written back at full size.
             ASSERT_EQ(list.size(), 16u * 50u);
             for (size_t i = 0; i < 16; i++)
                 EXPECT_LE(static_cast<uint8_t>(list[i * 50]), 12);
         }},
        {"TagsHardLink", "taglist.ra",
         "a second name of a file elsewhere, in a node directory that takes no new file",
         "not rewritten: the list and the other file stay as they were; the operator is told the "
         "tags were not saved",
         [](Bbs& b) {
             b.Replace(b.taglist(), rec::TagRec("KEEP.ZIP", 1, 0));
             // Both names now lead to the same file, so writing the list in place would change the
             // other file as well.
             ASSERT_EQ(link(b.taglist().c_str(), (b.bbs.root / "other").c_str()), 0);
             // Mode 0555 takes away the right to create files in the node directory, so a new list
             // cannot be written beside the old one either.
             ASSERT_EQ(chmod(b.bbs.nodedir.c_str(), 0555), 0);
             FileRights(false);
             // One more tag, so the list to be saved differs from the one on disk and an unwanted
             // save would show.
             b.keys = {' '};
         },
         [](const Visit& r) {
             // Rights and directory mode are put back before the comparisons, so neither these nor
             // a later row run under the changed conditions.
             FileRights(true);
             chmod(r.bbs->nodedir.c_str(), 0755);
             EXPECT_EQ(r.taglist(), rec::TagRec("KEEP.ZIP", 1, 0));
             EXPECT_EQ(rec::ReadFile(r.bbs->root / "other"), rec::TagRec("KEEP.ZIP", 1, 0));
             EXPECT_TRUE(FindRow(r.final(), "taglist.ra could not be written")) << Dump(r.final());
             EXPECT_TRUE(NoScratch(r.bbs->nodedir));
         }},
        {"TagsOverFileSizeLimit", "taglist.ra",
         "the new list longer than the file-size limit (RLIMIT_FSIZE) allows",
         "the old list stays whole, no scratch file is left; the operator is told the tags were "
         "not "
         "saved",
         [](Bbs& b) {
             b.Replace(b.taglist(), rec::TagRec("KEEP.ZIP", 1, 0));
             b.keys = {' ', ' ', ' '}; // four records: 200 bytes
             // The limit's signal ignored, as the door's executable has it.
             signal(SIGXFSZ, SIG_IGN);
             // The old list of 50 bytes fits under 120, but the new one of 200 does not, so its
             // write has to fail part of the way. A door that wrote over the old file would leave
             // it cut.
             FileSizeLimit(120);
         },
         [](const Visit& r) {
             // The limit is lifted before the signal goes back to its default. In the other order,
             // a write past the limit in between would end the whole test program.
             FileSizeLimit(-1);
             signal(SIGXFSZ, SIG_DFL);
             EXPECT_EQ(r.taglist(), rec::TagRec("KEEP.ZIP", 1, 0));
             EXPECT_TRUE(FindRow(r.final(), "taglist.ra could not be written")) << Dump(r.final());
             // The part that did fit under the limit must not stay behind as a file.
             EXPECT_TRUE(NoScratch(r.bbs->nodedir));
         }},
        // ---- tag.ans ----
        {"AnsMissing", "tag.ans", "missing", "nothing played; the file list",
         [](Bbs& b) { std::remove((b.doordir + "/tag.ans").c_str()); },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "ONE.ZIP"); }},
        {"AnsDirectory", "tag.ans", "a directory", "as missing: the file list",
         [](Bbs& b) { b.Directory(b.doordir + "/tag.ans"); },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "ONE.ZIP"); }},
        {"AnsFifo", "tag.ans", "a FIFO", "as missing: the file list",
         [](Bbs& b) { b.Fifo(b.doordir + "/tag.ans"); },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "ONE.ZIP"); }},
        {"AnsEmpty", "tag.ans", "empty", "nothing played; the file list",
         [](Bbs& b) { b.Replace(b.doordir + "/tag.ans", ""); },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "ONE.ZIP"); }},
        {"AnsLongSequence", "tag.ans", "ESC [ and 500 digits, never ended",
         "the sequence cut inside its buffer; the file list",
         [](Bbs& b) { b.Replace(b.doordir + "/tag.ans", "\x1b[" + std::string(500, '7') + "AB"); },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "ONE.ZIP"); }},
        {"AnsHugeMoves", "tag.ans", "cursor moves by 99999 and -5",
         "position kept on the screen; the file list",
         [](Bbs& b) {
             // Relative and absolute moves, too far and negative. A letter is printed after each
             // of the two absolute moves, so the position they leave is really used for a write.
             b.Replace(b.doordir + "/tag.ans",
                       "\x1b[99999A\x1b[99999C\x1b[-5B\x1b[99999;99999Hx\x1b[-5;-5Hy");
         },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "ONE.ZIP"); }},
        {"AnsRandom", "tag.ans", "3000 random bytes",
         "played like any picture (a pause every 24 lines waits for the operator); the file list",
         [](Bbs& b) { b.Replace(b.doordir + "/tag.ans", Random(3000, 16)); },
         [](const Visit& r) { EXPECT_EQ(r.listed(0), "ONE.ZIP"); }},
        // ---- pexil.fnt / dos.fnt ----
        {"FontsMissing", "pexil.fnt / dos.fnt", "missing", "no font loaded; the door runs on",
         [](Bbs& b) {
             std::remove((b.doordir + "/pexil.fnt").c_str());
             std::remove((b.doordir + "/dos.fnt").c_str());
         },
         [](const Visit& r) {
             EXPECT_EQ(r.fonts(), 0);
             EXPECT_EQ(r.listed(0), "ONE.ZIP");
         }},
        {"FontsDirectory", "pexil.fnt / dos.fnt", "directories", "as missing: no font loaded",
         [](Bbs& b) {
             b.Directory(b.doordir + "/pexil.fnt");
             b.Directory(b.doordir + "/dos.fnt");
         },
         [](const Visit& r) { EXPECT_EQ(r.fonts(), 0); }},
        {"FontsFifo", "pexil.fnt / dos.fnt", "FIFOs", "as missing: no font loaded",
         [](Bbs& b) {
             b.Fifo(b.doordir + "/pexil.fnt");
             b.Fifo(b.doordir + "/dos.fnt");
         },
         [](const Visit& r) { EXPECT_EQ(r.fonts(), 0); }},
        {"FontsShort", "pexil.fnt / dos.fnt", "100 bytes", "as missing: that font is not loaded",
         [](Bbs& b) { b.Replace(b.doordir + "/pexil.fnt", std::string(100, 'q')); },
         [](const Visit& r) {
             ASSERT_EQ(r.fonts(), 1); // dos.fnt at the end only
         }},
        {"FontsEmpty", "pexil.fnt / dos.fnt", "empty", "as missing: no font loaded",
         [](Bbs& b) {
             b.Replace(b.doordir + "/pexil.fnt", "");
             b.Replace(b.doordir + "/dos.fnt", "");
         },
         [](const Visit& r) { EXPECT_EQ(r.fonts(), 0); }},
        {"FontsLong", "pexil.fnt / dos.fnt", "10000 bytes", "the first 4096 loaded",
         [](Bbs& b) {
             // The first 4096 bytes and the rest hold different letters, so the check can see
             // where the loaded data ends.
             b.Replace(b.doordir + "/dos.fnt", std::string(4096, 'd') + std::string(5904, 'x'));
         },
         [](const Visit& r) {
             // Two loads again, and the last is dos.fnt. Its byte 4095 is the last one of a font
             // and still a d.
             ASSERT_EQ(r.fonts(), 2);
             EXPECT_EQ(r.env->bios.calls.back().data[4095], 'd');
         }},
        // ---- files.ra and the file itself, asked about with V (full key set) ----
        {"FilesRaMissing", "files.ra", "missing", "V: the details, the contents \"not on line\"",
         [](Bbs& b) {
             // Details writes files.ra, so it has to run before the file is removed.
             b.Details();
             std::remove(b.filesra().c_str());
         },
         [](const Visit& r) {
             // The details from the header are shown even though the archive cannot be found. Only
             // the contents depend on files.ra.
             EXPECT_TRUE(r.pane_has("Uploader")) << Dump(r.quit());
             EXPECT_TRUE(r.pane_has("Contents  not on line")) << Dump(r.quit());
         }},
        {"FilesRaDirectory", "files.ra", "a directory", "as missing: \"not on line\"",
         [](Bbs& b) {
             b.Details();
             b.Directory(b.filesra());
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not on line")); }},
        {"FilesRaFifo", "files.ra", "a FIFO", "as missing: \"not on line\"",
         [](Bbs& b) {
             b.Details();
             b.Fifo(b.filesra());
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not on line")); }},
        {"FilesRaNoRecord", "files.ra", "no record for the caller's area", "\"not on line\"",
         [](Bbs& b) {
             b.Details();
             // Replaces the two records of Details by one that has the right directory under the
             // wrong area, so finding the archive here would mean that the area number was
             // ignored.
             b.bbs.WriteFilesRa({rec::FilesRaRec(2, b.areadir())});
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not on line")); }},
        {"FilesRaCutInRecord", "files.ra", "the area's record cut after 100 bytes",
         "no record: \"not on line\"",
         [](Bbs& b) {
             b.Details();
             // The record has the right area and directory but is not complete, and a record cut
             // short counts as none.
             b.Replace(b.filesra(), rec::FilesRaRec(1, b.areadir()).substr(0, 100));
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not on line")); }},
        {"FilesRaDirLengthOver", "files.ra", "directory length byte 255",
         "the directory cut to 40 characters: \"not on line\"",
         [](Bbs& b) {
             b.Details();
             // The length byte claims 255 for a field of 40. The 40 characters are a directory
             // that does not exist, so no archive is found there.
             b.bbs.WriteFilesRa({rec::FilesRaRec(1, std::string(40, 'D'), "", 0, 255)});
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not on line")); }},
        {"FilesRaRandom", "files.ra", "5000 random bytes", "\"not on line\"",
         [](Bbs& b) {
             b.Details();
             b.Replace(b.filesra(), Random(5000, 25));
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not on line")); }},
        {"ArchiveMissing", "<area directory>/<name>", "missing", "\"not on line\"",
         [](Bbs& b) {
             b.Details();
             std::remove(b.archive().c_str());
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not on line")); }},
        {"ArchiveDirectory", "<area directory>/<name>", "a directory", "\"not on line\"",
         [](Bbs& b) {
             b.Details();
             b.Directory(b.archive());
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not on line")); }},
        {"ArchiveFifo", "<area directory>/<name>", "a FIFO", "\"not on line\"",
         [](Bbs& b) {
             b.Details();
             b.Fifo(b.archive());
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not on line")); }},
        {"ArchiveCutInSecondEntry", "<area directory>/<name>",
         "a ZIP cut inside its second entry's header",
         "the first entry, then \"(damaged: the rest cannot be read)\"",
         [](Bbs& b) {
             b.Details();
             const std::string whole = rec::ReadFile(b.archive());
             // The search for an entry's signature starts at 4 to skip the first entry, whose
             // signature opens the file. Ten bytes of the second header are kept, out of a fixed
             // part of 30 with the name behind it, so PROGRAM.EXE cannot be shown.
             b.Replace(b.archive(), whole.substr(0, whole.find("PK\x03\x04", 4) + 10));
         },
         [](const Visit& r) {
             EXPECT_TRUE(r.pane_has("README.TXT")) << Dump(r.quit());
             EXPECT_FALSE(r.pane_has("PROGRAM.EXE"));
             EXPECT_TRUE(r.pane_has("(damaged: the rest cannot be read)"));
         }},
        {"ArchiveText", "<area directory>/<name>", "plain text", "\"not an archive\"",
         [](Bbs& b) {
             b.Details();
             // The file is found in the area's directory, so the answer differs from "not on
             // line": the door could open it but saw no archive in it.
             b.Replace(b.archive(), "no archive\r\n");
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not an archive")); }},
        {"ArchiveRandom", "<area directory>/<name>", "4000 random bytes", "\"not an archive\"",
         [](Bbs& b) {
             b.Details();
             b.Replace(b.archive(), Random(4000, 26));
         },
         [](const Visit& r) { EXPECT_TRUE(r.pane_has("Contents  not an archive")); }},
    };
    return rows;
}

// The parameter is an index into Rows(), not the row itself, so gtest has a plain number to copy
// and print.
class BadInput : public testing::TestWithParam<size_t> {};

TEST_P(BadInput, DoorEndsWithTheStatedResult) {
    const Row& row = Rows()[GetParam()];
    SCOPED_TRACE(std::string(row.file) + ", " + row.damage + " -> " + row.result);
    Bbs b;
    // The damage is done before the environment and the console exist. A failed ASSERT in a build
    // step ends that step and not this test.
    row.build(b);
    DoorEnv env(b.remote, 0);
    SnapConsole con;
    con.terminal = true;
    // Once the scripted keys are used up the console answers with Esc, which ends the browsing and
    // keeps a row from waiting for ever.
    con.esc_when_empty = true;
    for (int k : b.keys)
        con.push(k);
    // Takes the place of the environment's console for the run, so that the screen at the quit is
    // kept.
    SetConsole(&con);
    // The settings the door takes from its environment are fixed for this run, so the shell that
    // starts the tests does not decide the results.
    rec::ScopedEnv ra("RA", b.bbs.bbsdir.c_str());
    rec::ScopedEnv drive("QRIX_DRIVE_C", nullptr);
    rec::ScopedEnv base("QRIX_TAGLIST_RECNO_BASE", nullptr);
    rec::ScopedEnv keys("QRIX_KEYS", b.full_keys ? "full" : nullptr);
    // The node directory is where the fixture keeps exitinfo.bbs and the tag list, and the door
    // runs from there as it would on a node.
    rec::ScopedCwd cwd(b.bbs.nodedir);
    ASSERT_TRUE(cwd.ok());
    // No program is written at this path. It tells the door which directory holds its fonts and
    // tag.ans, and the CRC check is switched off below.
    std::string exe = b.doordir + "/qrix";
    std::vector<const char*> args = {"qrix"};
    if (b.remote) args.push_back("1");
    DoorHost host;
    host.exe_path = exe.c_str();
    host.check_crc = false;
    Visit r;
    r.con = &con;
    r.env = &env;
    r.bbs = &b.bbs;
    r.rc = door_main(static_cast<int>(args.size()), args.data(), host);
    // The globals have their final values only after door_main has returned, so they are copied
    // here and not earlier.
    r.area = Area;
    r.port = PORT;
    r.avt = AVT_MODE;
    // EXPECT and not ASSERT: the check below has to run even after a wrong exit code, since some
    // rows give back rights, limits and signals there.
    EXPECT_EQ(r.rc, 0);
    // Every path ends with the banner.
    EXPECT_TRUE(FindRow(r.final(), "QRIX File Tagger")) << Dump(r.final());
    row.check(r);
    // The console above is destroyed before the environment, which was declared earlier, so the
    // global pointer goes back to the environment's own console first.
    SetConsole(&env.con);
}

// The id becomes part of the gtest name, so it has to be unique in the table and made of letters
// and digits.
std::string RowName(const testing::TestParamInfo<size_t>& info) {
    return Rows()[info.param].id;
}

std::vector<size_t> AllRows() {
    // One index per row, so a row added to the table becomes a test without another change.
    std::vector<size_t> v;
    for (size_t i = 0; i < Rows().size(); i++)
        v.push_back(i);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, testing::ValuesIn(AllRows()), RowName);

// The table of docs/bad-input.md ("## Files"), one row of cells each, the
// backticks around file names taken off.
std::vector<std::vector<std::string>> DocRows() {
    std::vector<std::vector<std::string>> rows;
    std::string doc = rec::ReadFile(std::string(QRIX_SOURCE_DIR) + "/docs/bad-input.md");
    size_t at = doc.find("\n## Files\n");
    // With the heading gone the result is empty, and the comparison of the row counts then fails
    // instead of passing over nothing.
    if (at == std::string::npos) return rows;
    // Searching from at + 1 steps past the line break that opens this heading, which would
    // otherwise be found as the end of its own section.
    size_t end = doc.find("\n## ", at + 1);
    std::string section = doc.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t pos = 0;
    while (pos < section.size()) {
        size_t nl = section.find('\n', pos);
        if (nl == std::string::npos) nl = section.size();
        std::string line = section.substr(pos, nl - pos);
        pos = nl + 1;
        // A row of the table is known by its first cell, which has to start with a backtick. A
        // file name written without one would drop the whole row from the comparison.
        if (line.rfind("| `", 0) != 0) continue; // header, rule and text lines
        std::vector<std::string> cells;
        // c stands on the space after a bar. In "| `a` | b |" it starts at 1 and the next " |" is
        // at 5, so the cell is the 3 characters from 2. c then moves to 7, the space before b. A
        // cell whose text contains " |" would be split in two.
        size_t c = 1;
        while (c < line.size()) {
            size_t bar = line.find(" |", c);
            if (bar == std::string::npos) break;
            std::string cell = line.substr(c + 1, bar - c - 1);
            // Takes off one backtick at each end of a cell. Two names in a cell therefore have to
            // share one pair, as in `pexil.fnt / dos.fnt`, or the inner backticks would stay and
            // the comparison would fail.
            if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
                cell = cell.substr(1, cell.size() - 2);
            cells.push_back(cell);
            c = bar + 2;
        }
        rows.push_back(cells);
    }
    return rows;
}

// The sysop's table and the test's table are the same table, row for row.
TEST(BadInputDoc, SaysWhatTheTableTests) {
    const auto doc = DocRows();
    const auto& rows = Rows();
    // EXPECT lets the loop run on, so that the first row that differs is named as well as the two
    // counts.
    EXPECT_EQ(doc.size(), rows.size()) << "rows in docs/bad-input.md and in the test";
    for (size_t i = 0; i < doc.size() && i < rows.size(); i++) {
        // The order of the document's columns: file, damage, result and test name. The vectors are
        // compared whole, so a cell too many or too few is a difference too.
        const std::vector<std::string> want = {rows[i].file, rows[i].damage, rows[i].result,
                                               rows[i].id};
        EXPECT_EQ(doc[i], want) << "row " << i + 1 << " of docs/bad-input.md (test " << rows[i].id
                                << ")";
    }
}

} // namespace
