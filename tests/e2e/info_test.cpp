// The full key set's information keys on the real door, with a caller on a
// pty and the operator's terminal on another: ? (help), V (a file's details
// and its archive's contents, made here with zip, tar and libarchive's
// writer), PgUp and PgDn in the contents, and the tag list's totals. Both
// screens agree after every key; the help window gives back what it
// covered; a file's password never reaches either screen; and with the
// door's own keys ? and V send nothing at all.
#include "tests/e2e/e2e_common.h"

#include <memory>
#include <unistd.h>

#include "comm/input.h"
#include "tests/support/archives.h"

namespace {

const char* kPassword = "Zx9Qv7Kp";

// One visit: the door, both screens, and everything each side got.
struct Visit {
    DoorProcess d;
    bool avatar = false;
    VtermScreen caller; // an ANSI caller's screen
    AvatarScreen avt;   // an AVATAR caller's
    VtermScreen op;
    std::string caller_bytes, op_bytes;
};

// Every cell of a screen, to compare two moments of it.
std::vector<Cell> Cells(const VtermScreen& v) {
    std::vector<Cell> out;
    for (int r = 0; r < 25; r++)
        for (int x = 0; x < 80; x++)
            out.push_back(v.cell(x, r));
    return out;
}

class Info : public testing::Test {
  protected:
    E2eBbs b{1};
    std::unique_ptr<Visit> v;
    std::string areadir;

    void SetUp() override {
        areadir = b.bbs.root.path() + "/c/FILES/AREA1";
        rec::MakeDirs(areadir);
        std::vector<rec::BbsFile> files;
        auto add = [&](const char* name, int32_t size, const char* pw = "") {
            rec::BbsFile f;
            f.hdr.name = name;
            f.hdr.size = size;
            f.hdr.str2 = pw;
            f.hdr.uploader = "Sysop \x1b[2J";
            f.hdr.upload_date = rec::DosDate(1995, 6, 1, 12, 30);
            f.hdr.date = rec::DosDate(1995, 5, 31, 23, 0);
            f.hdr.downloads = 7;
            f.hdr.keywords = {"GAMES", "ARCADE"};
            f.hdr.v168 = 20;
            f.desc = std::string("Description of ") + name + "\r\n";
            files.push_back(f);
        };
        std::vector<arc::Member> members = {{"README.TXT", "read me\r\n", 946684800},
                                            {"GAME.EXE", std::string(4321, 'g'), 946684800},
                                            {"DATA/LEVEL1.DAT", "level", 946684800}};
        ASSERT_TRUE(arc::Zip(areadir + "/ARCHIVE.ZIP", members));
        ASSERT_TRUE(arc::TarGz(areadir + "/source.tgz", members)); // found whatever its case
        ASSERT_TRUE(arc::Write(areadir + "/SEVEN.7Z", "7zip", "", members));
        const std::string whole = rec::ReadFile(areadir + "/ARCHIVE.ZIP");
        // Cut inside the second entry's local header.
        const size_t second = whole.find("PK\x03\x04", 4);
        ASSERT_NE(second, std::string::npos);
        rec::WriteFile(areadir + "/CUT.ZIP", whole.substr(0, second + 10));
        rec::WriteFile(areadir + "/NOTES.TXT", "just text\r\n");
        std::vector<arc::Member> many;
        for (int i = 0; i < 40; i++)
            many.push_back({"PART" + std::to_string(100 + i) + ".DAT", "p", 946684800});
        ASSERT_TRUE(arc::Write(areadir + "/MANY.ZIP", "zip", "", many));
        ASSERT_TRUE(arc::Zip(areadir + "/SECRET.ZIP", members));
        add("ARCHIVE.ZIP", 1000);
        add("SOURCE.TGZ", 2000);
        add("SEVEN.7Z", 3000);
        add("CUT.ZIP", 4000);
        add("MISSING.ZIP", 5000);
        add("NOTES.TXT", 6000);
        add("MANY.ZIP", 7000);
        add("SECRET.ZIP", 8000, kPassword);
        files[1].hdr.attr = 4; // free
        files[2].hdr.last_download = rec::DosDate(2001, 2, 3, 4, 5);
        b.bbs.AddArea(1, files);
        b.bbs.WriteFilesRa(
            {rec::FilesRaRec(2, "C:\\FILES\\OTHER"), rec::FilesRaRec(1, "c:\\files\\area1\\")});
    }

    void Start(const char* keys = "full", bool avatar = false, uint16_t baud = 38400) {
        v = std::make_unique<Visit>();
        v->avatar = avatar;
        b.setup(v->d, LineKind::kDevice, avatar, baud);
        v->d.env["QRIX_KEYS"] = keys;
        v->d.env["QRIX_DRIVE_C"] = b.bbs.root.path() + "/c";
        v->d.env["TZ"] = "UTC";
        ASSERT_TRUE(v->d.start());
        Read();
    }
    // What came since the last look, on both sides; true when both agree.
    void Read() {
        std::string c, o;
        v->d.read_both(c, o);
        if (v->avatar)
            v->avt.feed(c);
        else
            v->caller.feed(c);
        v->op.feed_utf8(o);
        v->caller_bytes += c;
        v->op_bytes += o;
        last_caller = c;
    }
    void Key(const std::string& k) {
        v->d.send(k);
        Read();
        if (v->avatar)
            EXPECT_EQ(DiffRows(v->avt, v->op, 1, 24), "") << "after " << k;
        else
            EXPECT_EQ(DiffRows(v->caller, v->op, 1, 24), "") << "after " << k;
    }
    // The pane's rows 2-18 (columns 33-77) as the caller sees them.
    std::string Pane() {
        std::string out;
        for (int r = 2; r <= 18; r++) {
            std::string t = (v->avatar ? v->avt.row_text(r) : v->caller.row_text(r)).substr(32, 45);
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            out += t + "\n";
        }
        return out;
    }
    void Quit() {
        v->d.send("Q");
        EXPECT_EQ(v->d.wait(5000), 0);
    }
    std::string last_caller;
};

TEST_F(Info, DetailsAndContentsOfEachFile) {
    Start();
    Key("V");
    std::string p = Pane();
    EXPECT_NE(p.find("Uploader  Sysop  [2J"), std::string::npos) << p;
    EXPECT_NE(p.find("Uploaded  1995-06-01 12:30"), std::string::npos) << p;
    EXPECT_NE(p.find("File date 1995-05-31 23:00"), std::string::npos) << p;
    EXPECT_NE(p.find("Last DL   never"), std::string::npos) << p;
    EXPECT_NE(p.find("Downloads 7"), std::string::npos) << p;
    EXPECT_NE(p.find("Size 1000"), std::string::npos) << p;
    EXPECT_NE(p.find("Cost 20"), std::string::npos) << p;
    EXPECT_NE(p.find("Free      no"), std::string::npos) << p;
    EXPECT_NE(p.find("Password no"), std::string::npos) << p;
    EXPECT_NE(p.find("Keywords  GAMES ARCADE"), std::string::npos) << p;
    EXPECT_NE(p.find("Contents  ZIP, 3 entries"), std::string::npos) << p;
    EXPECT_NE(p.find("README.TXT                       9 2000-01-01"), std::string::npos) << p;
    EXPECT_NE(p.find("GAME.EXE                      4321 2000-01-01"), std::string::npos) << p;
    EXPECT_NE(p.find("DATA/LEVEL1.DAT"), std::string::npos) << p;
    // V again: the description; V and the caller's Esc alone, the same.
    Key("v");
    EXPECT_NE(Pane().find("Description of ARCHIVE.ZIP"), std::string::npos) << Pane();
    Key("V");
    EXPECT_NE(Pane().find("Contents  ZIP, 3 entries"), std::string::npos) << Pane();
    // A lone ESC is known once the rest of a sequence fails to come.
    v->d.send("\x1b");
    usleep((kSequenceWaitMs + 200) * 1000);
    Key("");
    EXPECT_NE(Pane().find("Description of ARCHIVE.ZIP"), std::string::npos) << Pane();
    // Without the details a lone Esc is nothing at all.
    v->d.send("\x1b");
    usleep((kSequenceWaitMs + 200) * 1000);
    Read();
    EXPECT_EQ(last_caller, "");

    struct {
        const char* contents;
        const char* other;
    } want[] = {
        {"Contents  tar.gz, 3 entries", "Free      yes"},
        {"Contents  7z, 3 entries", "Last DL   2001-02-03 04:05"},
        {"Contents  ZIP, ", "(damaged: the rest cannot be read)"},
        {"Contents  not on line", "Size 5000"},
        {"Contents  not an archive", "Size 6000"},
        {"Contents  ZIP, 40 entries", "PART100.DAT"},
    };
    for (const auto& w : want) {
        Key("2"); // a list key: the next file's description
        EXPECT_NE(Pane().find("Description of"), std::string::npos) << Pane();
        Key("V");
        p = Pane();
        EXPECT_NE(p.find(w.contents), std::string::npos) << w.contents << "\n" << p;
        EXPECT_NE(p.find(w.other), std::string::npos) << w.other << "\n" << p;
    }
    // PgDn and PgUp scroll the contents while they show; the bar stays.
    Key("\x1b[6~");
    p = Pane();
    EXPECT_EQ(p.find("PART100.DAT"), std::string::npos) << p;
    EXPECT_NE(p.find("PART1"), std::string::npos) << p;
    Key("\x1b[6~");
    Key("\x1b[6~");
    Key("\x1b[6~");
    EXPECT_NE(Pane().find("PART139.DAT"), std::string::npos) << Pane();
    Key("\x1b[5~");
    Key("\x1b[5~");
    Key("\x1b[5~");
    Key("\x1b[5~");
    EXPECT_NE(Pane().find("PART100.DAT"), std::string::npos) << Pane();
    EXPECT_NE(v->caller.row_text(9).find("MANY.ZIP"), std::string::npos) << "the bar moved";

    // In a view (sorted by name) the details are those of the file under
    // the bar there: CUT.ZIP follows ARCHIVE.ZIP.
    Key("G");
    Key("T");
    Key("2");
    Key("V");
    p = Pane();
    EXPECT_NE(p.find("Size 4000"), std::string::npos) << p;
    EXPECT_NE(p.find("(damaged: the rest cannot be read)"), std::string::npos) << p;
    Quit();
}

TEST_F(Info, PasswordNeverShownOrSent) {
    Start();
    Key("O"); // End: SECRET.ZIP
    Key("V");
    EXPECT_NE(Pane().find("Password yes"), std::string::npos) << Pane();
    EXPECT_NE(Pane().find("Contents  ZIP, 3 entries"), std::string::npos) << Pane();
    Key("?");
    Key(" ");
    Key("E");
    Quit();
    EXPECT_EQ(v->caller_bytes.find(kPassword), std::string::npos);
    EXPECT_EQ(v->op_bytes.find(kPassword), std::string::npos);
    for (int r = 1; r <= 25; r++) {
        EXPECT_EQ(v->caller.row_text(r).find(kPassword), std::string::npos);
        EXPECT_EQ(v->op.row_text(r).find(kPassword), std::string::npos);
    }
}

// The help window in both lists: the keys shown, and after any key both
// screens exactly as before, colours included. (AVATAR callers: the mirror
// sessions.)
TEST_F(Info, HelpGivesBackWhatItCovered) {
    {
        Start("full");
        Key(" "); // a tag, so that E opens the tag list
        for (const char* list : {"file list", "tag list"}) {
            if (std::string(list) == "tag list") Key("E");
            const std::vector<Cell> op_before = Cells(v->op), caller_before = Cells(v->caller);
            Key("?");
            EXPECT_NE(Pane().find(std::string("Keys of the ") + list), std::string::npos) << Pane();
            EXPECT_NE(Pane().find("Space Enter"), std::string::npos) << Pane();
            Key("x"); // any key: it closes the help and does nothing else
            EXPECT_TRUE(Cells(v->op) == op_before) << list;
            EXPECT_TRUE(Cells(v->caller) == caller_before) << list;
        }
        v->d.send("q");
        Read();
        Quit();
    }
}

TEST_F(Info, TagListTotalsFollowEachRemoval) {
    Start();
    Key(" ");  // ARCHIVE.ZIP 1000
    Key(" ");  // SOURCE.TGZ 2000, free
    Key("22"); // past SEVEN.7Z and CUT.ZIP
    Key(" ");  // MISSING.ZIP 5000
    Key("E");
    std::string p = Pane();
    EXPECT_NE(p.find("Tagged files"), std::string::npos) << p;
    EXPECT_NE(p.find("Tags      3"), std::string::npos) << p;
    EXPECT_NE(p.find("Size      8,000 bytes"), std::string::npos) << p;
    EXPECT_NE(p.find("Free      1"), std::string::npos) << p;
    // 8000 bytes at 3840 bytes a second, 10% more: 2.3 s, rounded up.
    EXPECT_NE(p.find("Time      0:00:03 at 38400 bps"), std::string::npos) << p;
    EXPECT_NE(p.find("(with 10% for the protocol)"), std::string::npos) << p;
    Key(" "); // removes ARCHIVE.ZIP
    p = Pane();
    EXPECT_NE(p.find("Tags      2"), std::string::npos) << p;
    EXPECT_NE(p.find("Size      7,000 bytes"), std::string::npos) << p;
    Key(" "); // removes SOURCE.TGZ, the free one
    p = Pane();
    EXPECT_NE(p.find("Tags      1"), std::string::npos) << p;
    EXPECT_NE(p.find("Free      0"), std::string::npos) << p;
    EXPECT_NE(p.find("Time      0:00:02 at 38400 bps"), std::string::npos) << p;
    v->d.send("q");
    Read();
    Quit();
}

// The same screens to an AVATAR caller.
TEST_F(Info, AvatarCallerSeesTheSame) {
    Start("full", true);
    Key("V");
    EXPECT_NE(Pane().find("Contents  ZIP, 3 entries"), std::string::npos) << Pane();
    Key("?");
    EXPECT_NE(Pane().find("Keys of the file list"), std::string::npos) << Pane();
    Key("x");
    EXPECT_NE(Pane().find("Contents  ZIP, 3 entries"), std::string::npos) << Pane();
    Key("OV");
    EXPECT_NE(Pane().find("Password yes"), std::string::npos) << Pane();
    Key(" E");
    EXPECT_NE(Pane().find("Tags      1"), std::string::npos) << Pane();
    v->d.send("q");
    Read();
    Quit();
    EXPECT_EQ(v->caller_bytes.find(kPassword), std::string::npos);
}

// A file whose area has no files.ra record, and a BBS without files.ra.
TEST_F(Info, AreaWithoutAFilesRaRecordIsNotOnLine) {
    for (bool none : {false, true}) {
        if (none)
            ::unlink((b.bbs.bbsdir + "/files.ra").c_str());
        else
            b.bbs.WriteFilesRa({rec::FilesRaRec(2, "C:\\FILES\\AREA1")});
        Start();
        Key("V");
        EXPECT_NE(Pane().find("Contents  not on line"), std::string::npos) << Pane();
        EXPECT_NE(Pane().find("Uploader  Sysop"), std::string::npos) << Pane();
        Quit();
    }
}

// A door that cannot load the archive library (here: too little address
// space for it) says so in one line and goes on.
TEST_F(Info, NoArchiveLibraryIsOnePlainLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers need more address space";
#endif
    v = std::make_unique<Visit>();
    b.setup(v->d, LineKind::kDevice, false);
    v->d.env["QRIX_KEYS"] = "full";
    v->d.env["QRIX_DRIVE_C"] = b.bbs.root.path() + "/c";
    v->d.as_limit = 12L << 20;
    ASSERT_TRUE(v->d.start());
    Read();
    Key("V");
    EXPECT_NE(Pane().find("Contents  cannot be listed here"), std::string::npos) << Pane();
    EXPECT_NE(Pane().find("Uploader  Sysop"), std::string::npos) << Pane();
    Key("2");
    EXPECT_NE(Pane().find("Description of SOURCE.TGZ"), std::string::npos) << Pane();
    Quit();
}

// The door's own keys: ? and V are ignored, and not one byte goes out.
TEST_F(Info, ClassicKeysSendNothingForHelpOrDetails) {
    Start("classic");
    for (const char* k : {"?", "V", "v"}) {
        v->d.send(k);
        Read();
        EXPECT_EQ(last_caller, "") << k;
    }
    Key("E"); // no tags: ignored too
    Quit();
}

} // namespace
