// The caller's screen and the operator's, equal cell for cell after the
// start screen and after every key of long random sessions, in both
// terminal modes, over hostile data: names and descriptions holding every
// control byte, a caller's name with line ends and ESC, start screens that
// erase to the end of lines, use tabs, draw a bottom bar on line 25 or
// scroll, and an empty area. The same sessions under the lean output and
// with a UTF-8 caller, keys typed ahead in bursts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archives.h"
#include "tests/support/mirror_session.h"
#include "tests/support/text.h"

namespace {

// Every byte 01h-1Fh and 7Fh, the ones a terminal may act on.
std::string ControlBytes() {
    std::string s;
    for (int b = 1; b < 0x20; b++)
        s += static_cast<char>(b);
    s += '\x7f';
    return s;
}

std::vector<rec::BbsFile> HostileFiles(int n) {
    const std::string ctl = ControlBytes();
    std::vector<rec::BbsFile> files;
    for (int i = 0; i < n; i++) {
        rec::BbsFile f;
        char name[32];
        std::snprintf(name, sizeof name, "FILE%04d.ZIP", i + 1);
        f.hdr.name = name;
        if (i < 8) f.hdr.name = "F" + ctl.substr(static_cast<size_t>(4 * i), 4) + "A.ZIP";
        if (i == 9) f.hdr.name = "\x81\xDB\xB0\xFE.ZIP";
        f.hdr.size = 1000 * (i + 1) + i;
        f.hdr.downloads = static_cast<int16_t>(i * 3);
        f.hdr.attr = (i % 5 == 0) ? 4 : 0;
        f.desc = "Description " + std::to_string(i + 1) + "\r\n";
        if (i % 3 == 0) f.desc += "bytes <" + ctl + "> end\r\n";
        if (i % 4 == 1) f.desc += "\x1b[2J\x1b[1;31mnot a code\x0b\x0b\x0e\x0fshifted\r\n";
        if (i % 7 == 2) f.desc += std::string(50, '\xdb') + "\r\n\xb0\xb1\xb2 glyphs\r\n";
        if (i == 11) f.desc.clear();
        files.push_back(f);
    }
    return files;
}

const std::string E = "\x1b[";

// A picture that fits: a background painted with erase-to-end-of-line,
// tabbed columns, and an 80x25 picture's bottom bar on line 25.
std::string FittingPicture() {
    std::string a = E + "2J" + E + "H" + E + "1;33;44m  QRIX file tagger" + E + "K" + E + "0m\r\n";
    a += "Name\tSize\tWhat\r\n";
    for (int r = 3; r <= 23; r++)
        a += E + "4" + std::to_string(r % 8) + "m" + E + "3" + std::to_string((r + 3) % 8) + "m" +
             std::to_string(r) + "\t\xb0\xb1\xb2\t" + std::string(static_cast<size_t>(r), '\xdb') +
             E + "K" + E + "0m\r\n";
    a += E + "24;1H" + E + "36mline 24 of the picture" + E + "K";
    a += E + "25;1H" + E + "1;37;44m F1 help  Space tag  E tag list  Q quit " + E + "K" + E + "0m";
    a += E + "25;70H" + E + "31mbar end";
    return a;
}

// A picture taller than the screen: 32 lines.
std::string TallPicture() {
    std::string a = E + "2J" + E + "H";
    for (int r = 1; r <= 32; r++)
        a += E + "4" + std::to_string(r % 8) + "m" + E + "1;3" + std::to_string((r + 2) % 8) +
             "m line " + std::to_string(r) + "\tof 32" + E + "K" + E + "0m\r\n";
    return a;
}

struct SessionCase {
    const char* what;
    bool avatar;
    std::string picture;
};

class Session : public ::testing::TestWithParam<int> {};

const SessionCase kSessions[] = {
    {"AnsiFits", false, FittingPicture()},
    {"AnsiTall", false, TallPicture()},
    {"AvatarFits", true, FittingPicture()},
    {"AvatarTall", true, TallPicture()},
};

TEST_P(Session, CallerAndOperatorAgreeAfterEveryKey) {
    const SessionCase& c = kSessions[GetParam()];
    MirrorSession s;
    s.avatar = c.avatar;
    s.files = HostileFiles(40);
    s.start_screen = c.picture;
    s.name = "Joe\nBloggs\r\x1b[2J";
    s.location = "Town\x0b\x07\x08";
    s.seed = 12 + static_cast<uint32_t>(GetParam());
    s.keys = 3000;
    MirrorOutcome o = RunMirrorSession(s);
    EXPECT_EQ(o.failure, "");
    EXPECT_EQ(o.keys_sent, s.keys);
    EXPECT_GT(o.compared, s.keys);
    EXPECT_GT(o.visits, 1) << "the caller's q starts another visit";
}

INSTANTIATE_TEST_SUITE_P(Random, Session,
                         ::testing::Range(0, static_cast<int>(std::size(kSessions))),
                         [](const auto& p) { return std::string(kSessions[p.param].what); });

// DIZ-style files: a title, a rule and some lines of words with PC
// letters, sometimes none, sometimes longer than a pane row; some files
// free, one name in PC letters.
std::vector<rec::BbsFile> DizFiles(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> roll(0, 9);
    std::vector<rec::BbsFile> files;
    for (int i = 0; i < n; i++) {
        rec::BbsFile f;
        char name[32];
        std::snprintf(name, sizeof name, "DIZ%05d.ZIP", i + 1);
        f.hdr.name = i == 3 ? "\x8E\x99\x9A.ZIP" : name;
        f.hdr.size = 731 * (i + 1);
        if (roll(rng) < 2) f.hdr.attr = 4;
        if (roll(rng) == 0) {
            files.push_back(f);
            continue;
        }
        f.desc = rec::RandomDesc(rng, i);
        files.push_back(f);
    }
    return files;
}

// A small start screen: a box corner, a line placed at 20;40, line 24
// painted. It homes the cursor after the clear as a PC's ANSI driver does
// on its own: the caller's libvterm, kept from the visit before, does not.
std::string SmallPicture() {
    return "\x1b[2J\x1b[H\x1b[1;33;44m\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB\x1b[0m \xB0\xB1\xB2\xDB\r\n"
           "\x1b[20;40H\x1b[35mstart screen \x82\x1b[0m\r\n"
           "\x1b[24;1H\x1b[44m            \x1b[0m";
}

// A picture of blinking cells (bright backgrounds on a terminal with iCE
// colours) under the file list and the pane, with steady ones between;
// every colour code starts from a reset, so that blink means the same on
// every terminal.
std::string BlinkPicture() {
    std::string a = E + "2J" + E + "H" + E + "0;1;37;44m Blinking picture" + E + "0m";
    for (int r = 2; r <= 23; r++) {
        a += E + std::to_string(r) + ";1H";
        for (int seg = 0; seg < 4; seg++) {
            const bool blink = (r + seg) % 2 == 0;
            a += E + (blink ? "0;5;3" : "0;3") + std::to_string((r + seg) % 8) + ";4" +
                 std::to_string(seg == 3 ? 0 : (r + 2 * seg) % 8) + "m";
            a += seg == 1 ? std::string(19, ' ')
                          : "\xB0\xB1 text " + std::string(12, r % 3 ? ' ' : '\xDB');
            if (seg < 3) a += ' ';
        }
    }
    return a + E + "0m";
}

// The line modes over the same sessions, and over DIZ-style areas with a
// tag of another area (the tag list shows at once): each case's keys (some
// in bursts typed ahead) run once with the exact output and once lean.
// Both mirror the operator's screen at every wait, the lean caller's
// cursor stands where the exact output leaves it and its cells show the
// terminal's default colours where the exact output's do, and only there.
struct LineModeCase {
    const char* what;
    bool avatar;
    std::string picture;
    bool utf8;          // QRIX_CHARSET=utf8, the caller's libvterm taking UTF-8
    int diz;            // that many DIZ-style files; 0: the hostile ones
    bool blink = false; // blinking cells compared too
    long pace = 0;      // a paced line at this speed, the drop file giving the same
};

const LineModeCase kLineModes[] = {
    {"AnsiFits", false, FittingPicture(), false, 0},
    {"AnsiTall", false, TallPicture(), false, 0},
    {"AvatarFits", true, FittingPicture(), false, 0},
    {"AvatarTall", true, TallPicture(), false, 0},
    {"AnsiUtf8Fits", false, FittingPicture(), true, 0},
    {"AnsiUtf8Tall", false, TallPicture(), true, 0},
    {"AnsiDiz", false, SmallPicture(), false, 160},
    {"AvatarDiz", true, SmallPicture(), false, 100},
    {"AnsiUtf8Diz", false, SmallPicture(), true, 60},
    {"AnsiBlink", false, BlinkPicture(), false, 60, true},
    {"AvatarBlink", true, BlinkPicture(), false, 60, true},
    {"AnsiUtf8Blink", false, BlinkPicture(), true, 60, true},
    {"AnsiPaced", false, SmallPicture(), false, 100, false, 2400},
    {"AvatarPaced", true, SmallPicture(), false, 100, false, 2400},
    {"AnsiUtf8Paced", false, SmallPicture(), true, 60, false, 9600},
};

// The same keys under exact (run[0]) and lean (run[1]) output: the lean
// caller's cursor is where the exact output leaves it at every wait, the
// terminal's default colours show exactly where the exact output leaves
// them (never where it sets black), and the tag lists are the same.
void ExpectLeanAsExact(const MirrorOutcome (&run)[2]) {
    ASSERT_EQ(run[1].cursors.size(), run[0].cursors.size());
    for (size_t i = 0; i < run[0].cursors.size(); i++)
        ASSERT_EQ(run[1].cursors[i], run[0].cursors[i]) << "the cursor at wait " << i;
    EXPECT_EQ(DefaultColourDifference(run[0], run[1]), "") << "exact against lean";
    EXPECT_EQ(run[1].taglist, run[0].taglist);
}

class LineModeSession : public ::testing::TestWithParam<int> {};

TEST_P(LineModeSession, LeanAndExactAgreeWithTheOperatorAfterEveryKey) {
    const LineModeCase& c = kLineModes[GetParam()];
    rec::ScopedEnv out("QRIX_OUTPUT", "exact");
    rec::ScopedEnv cs("QRIX_CHARSET", c.utf8 ? "utf8" : "cp437");
    const uint32_t seed = 40 + static_cast<uint32_t>(GetParam());
    MirrorOutcome run[2];
    for (int lean = 0; lean < 2; lean++) {
        MirrorSession s;
        s.avatar = c.avatar;
        s.utf8 = c.utf8;
        s.files = c.diz ? DizFiles(c.diz, seed) : HostileFiles(40);
        if (c.diz) s.tags = {rec::TagRec("OTHER.ZIP", 9, 1)};
        s.start_screen = c.picture;
        s.name = "Joe\nBloggs\r\x1b[2J";
        s.location = "Town\x0b\x07\x08";
        s.seed = seed;
        s.keys = 3000;
        s.burst = 15;
        s.blink = c.blink;
        if (c.pace) {
            s.pace_bps = c.pace;
            s.baud = static_cast<uint16_t>(c.pace);
        }
        s.setting = [lean] { setenv("QRIX_OUTPUT", lean ? "lean" : "exact", 1); };
        run[lean] = RunMirrorSession(s);
        const char* mode = lean ? "lean" : "exact";
        EXPECT_EQ(run[lean].failure, "") << mode;
        EXPECT_EQ(run[lean].keys_sent, s.keys) << mode;
        EXPECT_GT(run[lean].visits, 1) << mode;
    }
    ExpectLeanAsExact(run);
}

INSTANTIATE_TEST_SUITE_P(Random, LineModeSession,
                         ::testing::Range(0, static_cast<int>(std::size(kLineModes))),
                         [](const auto& p) { return std::string(kLineModes[p.param].what); });

// The full key set's information keys in the same sessions: the help
// window (given back cell for cell after a lone key), the details with the
// contents of real archives (hostile entry names, a listing longer than the
// pane, a damaged one, a missing file, one that is no archive) scrolled with
// PgUp and PgDn, and the tag list's totals; exact and lean, ANSI, ANSI in
// UTF-8 and AVATAR.
struct InfoCase {
    const char* what;
    bool avatar, utf8;
};
const InfoCase kInfoCases[] = {
    {"Ansi", false, false},
    {"AnsiUtf8", false, true},
    {"Avatar", true, false},
};

// The archives beside area 1's files, found through files.ra.
void InfoArchives(rec::BbsFixture& bbs, const std::vector<rec::BbsFile>& files) {
    const std::string dir = bbs.root.path() + "/c/AREA1";
    rec::MakeDirs(dir);
    bbs.WriteFilesRa({rec::FilesRaRec(1, "C:\\AREA1")});
    setenv("QRIX_DRIVE_C", (bbs.root.path() + "/c").c_str(), 1);
    const std::string ctl = ControlBytes();
    std::vector<arc::Member> hostile = {
        {"A" + ctl.substr(0, 16) + ".TXT", "x", 946684800},
        {"\x1b[2J\x1b[1;31mRED" + ctl.substr(16), "y", 946684800},
        {"\x81\xDB\xB0\xFE.DAT", std::string(999, 'z'), 0},
        {std::string(200, 'L'), "", 2000000000},
    };
    std::vector<arc::Member> many;
    for (int i = 0; i < 60; i++)
        many.push_back({"PART" + std::to_string(i) + ".DAT",
                        std::string(static_cast<size_t>(i), 'p'), 946684800 + i * 86400});
    for (size_t i = 0; i < files.size(); i++) {
        const std::string path = dir + "/" + files[i].hdr.name;
        switch (i % 6) {
        case 0:
            arc::Write(path, "pax", "", hostile);
            break;
        case 1:
            arc::Write(path, "zip", "", many);
            break;
        case 2:
            arc::Write(path, "7zip", "", hostile);
            break;
        case 3: { // cut inside its second entry's header
            arc::Write(path, "zip", "", hostile);
            const std::string whole = rec::ReadFile(path);
            rec::WriteFile(path, whole.substr(0, whole.find("PK\x03\x04", 4) + 10));
            break;
        }
        case 4:
            rec::WriteFile(path, "not an archive\r\n");
            break;
        default:
            break; // not on line
        }
    }
}

const char* const kInfoScreens[] = {"Keys of the file list",
                                    "Keys of the tag list",
                                    "Contents  ",
                                    "Tagged files",
                                    "(damaged: the rest cannot be read)",
                                    "not on line",
                                    "not an archive",
                                    "60 entries"};

class InfoSession : public ::testing::TestWithParam<int> {};

TEST_P(InfoSession, LeanAndExactAgreeWithTheOperatorAfterEveryKey) {
    const InfoCase& c = kInfoCases[GetParam()];
    rec::ScopedEnv keys("QRIX_KEYS", "full");
    rec::ScopedEnv out("QRIX_OUTPUT", "exact");
    rec::ScopedEnv cs("QRIX_CHARSET", c.utf8 ? "utf8" : "cp437");
    rec::ScopedEnv drive("QRIX_DRIVE_C", nullptr);
    const uint32_t seed = 70 + static_cast<uint32_t>(GetParam());
    MirrorOutcome run[2];
    for (int lean = 0; lean < 2; lean++) {
        MirrorSession s;
        s.avatar = c.avatar;
        s.utf8 = c.utf8;
        s.files = HostileFiles(30);
        for (size_t i = 0; i < s.files.size(); i++) {
            rec::HdrRec& h = s.files[i].hdr;
            h.uploader = "Up" + ControlBytes().substr(i % 20, 12) + "loader";
            h.upload_date =
                i % 4 ? rec::DosDate(1990 + static_cast<int>(i), 1 + static_cast<int>(i % 12), 1)
                      : 0;
            h.last_download = i % 3 ? 0 : 0xFFFFFFFFu;
            h.keywords = {"K\x1b[2J", std::string(15, '\xDB'), "", "KEY" + std::to_string(i)};
            h.str2 = i % 2 ? "SECRET" : "";
            h.v168 = static_cast<uint16_t>(i * 1000);
        }
        s.tags = {rec::TagRec("OTHER.ZIP", 9, 1)};
        s.start_screen = SmallPicture();
        s.seed = seed;
        s.keys = 2500;
        s.burst = 10;
        s.extra_keys = {{"?", 4}, {"V", 6}, {"v", 2}, {"\x1b[5~", 2}, {"\x1b[6~", 3}};
        s.help_gives_back = true;
        s.finding = true; // the views under the details: search, new files, sort
        // Every screen of the information keys showed at some wait.
        auto seen = std::make_shared<std::set<std::string>>();
        s.watch = [seen](const Screen& scr) {
            for (const char* t : kInfoScreens)
                for (int r = 2; r <= 18; r++)
                    if (scr.row_text(r).find(t) != std::string::npos) seen->insert(t);
        };
        const auto files = s.files;
        s.prepare = [files](rec::BbsFixture& bbs) { InfoArchives(bbs, files); };
        s.setting = [lean] { setenv("QRIX_OUTPUT", lean ? "lean" : "exact", 1); };
        run[lean] = RunMirrorSession(s);
        const char* mode = lean ? "lean" : "exact";
        EXPECT_EQ(run[lean].failure, "") << mode;
        EXPECT_EQ(run[lean].keys_sent, s.keys) << mode;
        EXPECT_GT(run[lean].helps_closed, 5) << mode;
        for (const char* t : kInfoScreens)
            EXPECT_EQ(seen->count(t), 1u) << mode << ": never showed " << t;
    }
    ExpectLeanAsExact(run);
}

INSTANTIATE_TEST_SUITE_P(Random, InfoSession,
                         ::testing::Range(0, static_cast<int>(std::size(kInfoCases))),
                         [](const auto& p) { return std::string(kInfoCases[p.param].what); });

// The finding keys (QRIX_KEYS=full) in the same sessions: search prompts
// with letters, PC letters, Backspace, Esc, control bytes and escape
// sequences typed; new files since the last call; every sort order; tags in
// each view. The areas hold hostile names and descriptions, lines of 10,000
// bytes of control and 8-bit bytes among them. Exact and lean output both
// mirror the operator's screen at every wait, and leave the same tags.
std::vector<rec::BbsFile> FindingFiles(int n, uint32_t seed) {
    std::vector<rec::BbsFile> files = HostileFiles(n);
    std::mt19937 rng(seed);
    std::string wide;
    for (int i = 0; i < 10000; i++)
        wide += static_cast<char>(i % 3 == 0 ? 1 + i % 31 : 0x80 + i % 127); // FFh: a blank
    for (int i = 0; i < n; i++) {
        rec::BbsFile& f = files[static_cast<size_t>(i)];
        f.hdr.upload_date = rec::DosDate(2026, 1 + static_cast<int>(rng() % 12),
                                         1 + static_cast<int>(rng() % 28), 12, i % 60);
        f.hdr.downloads = static_cast<int16_t>(rng() % 7);
        if (i % 9 == 4) f.desc = "lines " + wide + "\r\n" + wide + " Is it\r\n";
        if (i % 6 == 5) f.desc += "\x8e\x84 fIlEs \x99\x94\r\n";
    }
    return files;
}

struct FindingCase {
    const char* what;
    bool avatar;
    bool utf8;
    int diz; // that many DIZ-style files; 0: the hostile ones
};

const FindingCase kFindingCases[] = {
    {"Ansi", false, false, 0},      {"Avatar", true, false, 0},     {"AnsiUtf8", false, true, 0},
    {"AnsiDiz", false, false, 120}, {"AvatarDiz", true, false, 80},
};

class FindingSession : public ::testing::TestWithParam<int> {};

TEST_P(FindingSession, EveryViewMirrorsTheOperatorAfterEveryKey) {
    const FindingCase& c = kFindingCases[GetParam()];
    rec::ScopedEnv keys("QRIX_KEYS", "full");
    rec::ScopedEnv out("QRIX_OUTPUT", "exact");
    rec::ScopedEnv cs("QRIX_CHARSET", c.utf8 ? "utf8" : "cp437");
    const uint32_t seed = 70 + static_cast<uint32_t>(GetParam());
    MirrorOutcome run[2];
    for (int lean = 0; lean < 2; lean++) {
        MirrorSession s;
        s.avatar = c.avatar;
        s.utf8 = c.utf8;
        s.finding = true;
        s.last_call = "06-15-26";
        if (c.diz) {
            s.files = DizFiles(c.diz, seed);
            std::mt19937 rng(seed);
            for (auto& f : s.files)
                f.hdr.upload_date = rec::DosDate(2026, 1 + static_cast<int>(rng() % 12), 3);
        } else {
            s.files = FindingFiles(40, seed);
        }
        s.tags = {rec::TagRec("OTHER.ZIP", 9, 1)};
        s.start_screen = FittingPicture();
        s.seed = seed;
        s.keys = 3000;
        s.burst = 10;
        s.setting = [lean] { setenv("QRIX_OUTPUT", lean ? "lean" : "exact", 1); };
        // Each view was on at some waits: the search, its prompt, the new
        // files, an order.
        std::map<std::string, int> seen;
        s.watch = [&seen](const Screen& scr) {
            const std::string find = scr.row_text(16).substr(32, 6);
            const std::string view = scr.row_text(17).substr(32, 9);
            if (find == "Find: ")
                seen[scr.row_text(16).find('_', 38) != std::string::npos ? "prompt" : "find"]++;
            if (view == "New since") seen["new"]++;
            for (const char* order :
                 {"by name", "newest upload first", "most downloaded first", "largest first"})
                if (scr.row_text(17).find(order) != std::string::npos) seen[order]++;
        };
        run[lean] = RunMirrorSession(s);
        const char* mode = lean ? "lean" : "exact";
        EXPECT_EQ(run[lean].failure, "") << mode;
        EXPECT_EQ(run[lean].keys_sent, s.keys) << mode;
        for (const char* v : {"prompt", "find", "new", "by name", "newest upload first",
                              "most downloaded first", "largest first"})
            EXPECT_GT(seen[v], 0) << mode << ": " << v;
    }
    ExpectLeanAsExact(run);
}

INSTANTIATE_TEST_SUITE_P(Random, FindingSession,
                         ::testing::Range(0, static_cast<int>(std::size(kFindingCases))),
                         [](const auto& p) { return std::string(kFindingCases[p.param].what); });

// The status line holds its text: control bytes in the caller's name and
// location are spaces, and nothing scrolls the operator's screen.
TEST(MirrorStatusLine, ControlBytesInTheCallersNameAreSpaces) {
    for (bool avatar : {false, true}) {
        MirrorSession s;
        s.avatar = avatar;
        s.files = HostileFiles(5);
        s.start_screen = FittingPicture();
        s.name = "Joe\nBloggs\r\x1b[2J";
        s.location = "Town\x0b\x07\x08";
        s.keys = 3;
        MirrorOutcome o = RunMirrorSession(s);
        EXPECT_EQ(o.failure, "") << (avatar ? "AVATAR" : "ANSI");
        std::string want = "Joe Bloggs  [2J of Town    (38400 bps) - Area #1";
        want.resize(80, ' ');
        EXPECT_EQ(o.first.row_text(25), want) << Dump(o.first);
        for (int x = 0; x < 80; x++)
            ASSERT_EQ(o.first.at(x, 24).attr, 0x1E) << x;
    }
}

TEST(MirrorStatusLine, ALongNameAndLocationAreCutAtTheRowsEnd) {
    MirrorSession s;
    s.files = HostileFiles(5);
    s.name = std::string(35, 'N');
    s.location = std::string(25, 'L');
    s.keys = 3;
    MirrorOutcome o = RunMirrorSession(s);
    EXPECT_EQ(o.failure, "");
    std::string want = std::string(35, 'N') + " of " + std::string(25, 'L') + " (38400 bps) - A";
    EXPECT_EQ(o.first.row_text(25), want) << Dump(o.first);
    EXPECT_EQ(o.first.row_text(20).substr(31, 10), "1000 bytes") << "nothing scrolled\n"
                                                                 << Dump(o.first);
}

// QRIX_OUTPUT=auto: lean below 19,200 bps, exact from there up, the
// operator's status line saying which; the caller's screen mirrors the
// operator's either way, and a slow caller's keys cost far fewer bytes.
TEST(MirrorAutoOutput, LeanBelow19200Bps) {
    struct Case {
        uint16_t baud;
        bool avatar;
        const char* note;
    };
    const Case cases[] = {{2400, false, "lean (auto)"},
                          {14400, true, "lean (auto)"},
                          {19200, false, "exact (auto)"},
                          {38400, true, "exact (auto)"}};
    rec::ScopedEnv out("QRIX_OUTPUT", "auto");
    for (const Case& c : cases) {
        MirrorSession s;
        s.avatar = c.avatar;
        s.baud = c.baud;
        s.files = DizFiles(40, 7);
        s.start_screen = SmallPicture();
        s.keys = 300;
        s.burst = 15;
        s.setting = [] { setenv("QRIX_OUTPUT", "auto", 1); };
        MirrorOutcome o = RunMirrorSession(s);
        EXPECT_EQ(o.failure, "") << c.baud;
        const std::string status = o.first.row_text(25);
        const std::string note = c.note;
        EXPECT_EQ(status.substr(80 - 1 - note.size(), note.size()), note) << Dump(o.first);
        // The same keys with the exact output set outright.
        s.setting = [] { setenv("QRIX_OUTPUT", "exact", 1); };
        MirrorOutcome exact = RunMirrorSession(s);
        ASSERT_EQ(exact.failure, "");
        if (c.baud < 19200)
            EXPECT_LT(o.bytes * 2, exact.bytes) << c.baud;
        else
            EXPECT_EQ(o.bytes, exact.bytes) << c.baud;
    }
}

// An empty area: the pane is cleared in the same colour on both sides.
TEST(MirrorEmptyArea, BothModes) {
    for (bool avatar : {false, true}) {
        MirrorSession s;
        s.avatar = avatar;
        s.start_screen = FittingPicture();
        s.keys = 200;
        MirrorOutcome o = RunMirrorSession(s);
        EXPECT_EQ(o.failure, "") << (avatar ? "AVATAR" : "ANSI");
        EXPECT_EQ(o.keys_sent, s.keys);
    }
}

} // namespace
