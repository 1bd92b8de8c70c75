// The full key set's finding keys on the real door, a caller on a pty and
// the operator's terminal on another: / (search as the caller types), N
// (new files since the last call), T (sort orders), their combinations,
// tags made in each view found in taglist.ra with their record numbers, an
// area of 2,000 files, a drop file without a last-call date, and the door's
// own keys sending nothing at all for /, N and T. Both screens agree after
// every key.
#include "tests/e2e/e2e_common.h"

#include <memory>

namespace {

// One visit: the door, both screens, and everything each side got.
struct Visit {
    DoorProcess d;
    VtermScreen caller;
    VtermScreen op;
    std::string caller_bytes;
};

std::string Trim(std::string t) {
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// The record numbers of taglist.ra's records (offset 32), in order.
std::vector<int> TagRecNos(const std::string& list) {
    std::vector<int> out;
    for (size_t off = 0; off + rec::kTagSize <= list.size(); off += rec::kTagSize)
        out.push_back(rec::ParseTagRec(list.substr(off, rec::kTagSize)).recno);
    return out;
}

std::vector<std::string> TagNames(const std::string& list) {
    std::vector<std::string> out;
    for (size_t off = 0; off + rec::kTagSize <= list.size(); off += rec::kTagSize)
        out.push_back(rec::ParseTagRec(list.substr(off, rec::kTagSize)).name);
    return out;
}

class Finding : public testing::Test {
  protected:
    E2eBbs b{0};
    std::unique_ptr<Visit> v;
    std::string last_call = "06-15-26";
    bool utf8 = false; // QRIX_CHARSET=utf8, the caller's screen taking UTF-8

    // `n` files, FILE0001.ZIP...; every tenth header record (from the
    // fourth) not offered, so that record numbers and places differ.
    // Uploads: file i on day 1 + i % 28 of month 1 + i % 12 of 2026.
    std::vector<rec::BbsFile> Files(int n) {
        std::vector<rec::BbsFile> files;
        for (int i = 0; i < n; i++) {
            rec::BbsFile f;
            char name[32];
            std::snprintf(name, sizeof name, "FILE%04d.ZIP", i + 1);
            f.hdr.name = name;
            f.hdr.size = 1000 + (i * 7919) % 5000;
            f.hdr.downloads = static_cast<int16_t>((i * 31) % 17);
            f.hdr.upload_date = rec::DosDate(2026, 1 + i % 12, 1 + i % 28, 10, 0);
            f.hdr.attr = i % 10 == 3 ? 1 : 0;
            f.desc = "Description of file " + std::to_string(i + 1) + "\r\n";
            files.push_back(f);
        }
        return files;
    }

    void Start(const char* keys = "full") {
        v = std::make_unique<Visit>();
        b.setup(v->d, LineKind::kDevice, false);
        b.bbs.WriteExitInfo(38400, "Test Caller", "Pty Town", 0, 1, last_call);
        if (keys) v->d.env["QRIX_KEYS"] = keys;
        if (utf8) v->d.env["QRIX_CHARSET"] = "utf8";
        ASSERT_TRUE(v->d.start());
        Read();
    }
    void Read(int quiet_ms = 300) {
        std::string c, o;
        v->d.read_both(c, o, quiet_ms);
        if (utf8)
            v->caller.feed_utf8(c);
        else
            v->caller.feed(c);
        v->op.feed_utf8(o);
        v->caller_bytes += c;
        last = c;
    }
    void Key(const std::string& k, int quiet_ms = 300) {
        v->d.send(k);
        Read(quiet_ms);
        EXPECT_EQ(DiffRows(v->caller, v->op, 1, 24), "") << "after " << k;
    }
    // A lone ESC is Esc once the rest of a sequence has not come.
    void Esc() { Key("\x1b", kSequenceWait + 600); }
    std::string Row(int r) { return Trim(v->caller.row_text(r).substr(32, 45)); }
    std::string Names() { // the window's names, top to bottom
        std::string out;
        for (int r = 3; r <= 20; r++) {
            std::string t = Trim(v->caller.row_text(r).substr(16, 12));
            if (!t.empty()) out += t.substr(4, 4) + " ";
        }
        return out;
    }
    std::string Quit() {
        v->d.send("Q");
        EXPECT_EQ(v->d.wait(5000), 0);
        return rec::ReadFile(b.bbs.TagListPath());
    }
    static constexpr int kSequenceWait = 400;
    std::string last;
};

TEST_F(Finding, TheDoorsOwnKeysSendNothingForTheFindingKeys) {
    b.bbs.AddArea(1, Files(30));
    Start(nullptr);
    for (const char* k : {"/", "N", "n", "T", "t"}) {
        v->d.send(k);
        Read();
        EXPECT_EQ(last, "") << k;
    }
    Start("classic");
    for (const char* k : {"/", "N", "T"}) {
        v->d.send(k);
        Read();
        EXPECT_EQ(last, "") << k;
    }
    EXPECT_EQ(Quit(), "");
}

// 2,000 files: the plain list is the first 500 offered; a search looks at
// all of them, says how many there were past 500, and a match far past the
// 500th offered record is tagged with its own record number.
TEST_F(Finding, SearchAsTypedOverTwoThousandFiles) {
    auto files = Files(2000);
    files[1899].desc = "Music by \x8Erger and Zephyr\r\n"; // record 1899 ("\x8E": Ä)
    b.bbs.AddArea(1, files);
    Start();
    EXPECT_EQ(BarName(v->caller), "FILE0001.ZIP");
    Key("/");
    EXPECT_EQ(Row(16), "Find: _");
    EXPECT_EQ(Row(18), "500 files") << "the plain list while nothing is typed";
    Key("f");
    EXPECT_EQ(Row(16), "Find: f_");
    EXPECT_EQ(Row(18), "first 500 of 1,800: type more");
    Key("ILE19");
    EXPECT_EQ(Row(18), "90 files"); // FILE1900-FILE1999 less the 10 not offered
    Key("\x7f\x7f\x7f\x7f\x7f");    // Backspace back to "f"
    EXPECT_EQ(Row(16), "Find: f_");
    EXPECT_EQ(Row(18), "first 500 of 1,800: type more");
    Key("\x08zEPH"); // Backspace, then letters of either case
    EXPECT_EQ(Row(16), "Find: zEPH_");
    EXPECT_EQ(Row(18), "1 file");
    EXPECT_EQ(BarName(v->caller), "FILE1900.ZIP");
    // The matched text is marked in the pane: black on green.
    const std::string pane = v->caller.row_text(2);
    const size_t at = pane.find("Zeph");
    ASSERT_NE(at, std::string::npos) << pane;
    EXPECT_EQ(v->caller.cell(static_cast<int>(at), 1).attr & 0x70, 0x20);
    EXPECT_EQ(v->caller.cell(static_cast<int>(at) - 2, 1).attr & 0x70, 0x00);
    Key("\r");
    EXPECT_EQ(Row(16), "Find: zEPH") << "Enter keeps the search";
    Key(" "); // tags FILE1900.ZIP
    EXPECT_EQ(v->caller.row_text(3).substr(15, 1), "\xFB") << v->caller.row_text(3);
    EXPECT_EQ(Trim(v->caller.row_text(3).substr(1, 12)), "FILE1900.ZIP") << "the tag column";
    // PC letters fold: a small ä finds the capital Ä.
    Key("/");
    Key("\x08\x08\x08\x08\x84rger");
    EXPECT_EQ(Row(18), "1 file");
    Key("\r");
    const std::string list = Quit();
    EXPECT_EQ(TagNames(list), std::vector<std::string>{"FILE1900.ZIP"});
    EXPECT_EQ(TagRecNos(list), std::vector<int>{1899});
}

// A caller whose text goes out as UTF-8 types UTF-8: each character is
// taken whole as its PC letter, one the PC set lacks is dropped.
TEST_F(Finding, AUtf8CallerTypesWholeCharacters) {
    auto files = Files(30);
    files[20].desc = "Music by \x8Erger\r\n";
    b.bbs.AddArea(1, files);
    utf8 = true;
    Start();
    Key("/");
    Key("\xC3\xA4"); // ä, cut nowhere
    EXPECT_EQ(Row(18), "1 file");
    Key("\xE2\x82"); // half a euro sign: nothing yet
    Key("\xAC");     // the rest: no PC character, dropped
    Key("\xE2\x82\xACrger");
    EXPECT_EQ(Row(16), "Find: \x84rger_") << "the PC set's small a with two dots";
    EXPECT_EQ(Row(18), "1 file");
    EXPECT_EQ(BarName(v->caller), "FILE0021.ZIP");
    Key("\r");
    Quit();
}

TEST_F(Finding, EscAndEnterOnNothingGiveTheWholeListBack) {
    b.bbs.AddArea(1, Files(40));
    Start();
    Key("22"); // the bar on FILE0003
    EXPECT_EQ(BarName(v->caller), "FILE0003.ZIP");
    Key("/");
    Key("FILE001");
    EXPECT_EQ(BarName(v->caller), "FILE0010.ZIP");
    Esc();
    EXPECT_EQ(Row(16), "") << "no search on";
    EXPECT_EQ(BarName(v->caller), "FILE0003.ZIP") << "the bar where it was";
    EXPECT_EQ(Names().substr(0, 15), "0001 0002 0003 ");
    Key("/");
    Key("\r");
    EXPECT_EQ(BarName(v->caller), "FILE0003.ZIP");
    EXPECT_EQ(Row(16), "");
    Quit();
}

// Typed text is data: control bytes and sequences are never echoed, and
// nothing outside the door's places changes.
TEST_F(Finding, HostileTypedTextChangesNothingOutsideTheDoorsPlaces) {
    b.bbs.AddArea(1, Files(30));
    // A start screen that fills every cell, so that any cell changed shows.
    std::string art = "\x1b[2J\x1b[H";
    for (int r = 1; r <= 23; r++)
        art += "\x1b[" + std::to_string(r) + ";1H\x1b[0;3" + std::to_string(1 + r % 7) + ";4" +
               std::to_string(r % 8) + "m" + std::string(80, static_cast<char>(0xB0 + r % 3));
    rec::WriteFile(b.doordir + "/tag.ans", art + "\x1b[0m");
    Start();
    std::vector<Cell> before;
    for (int r = 0; r < 25; r++)
        for (int x = 0; x < 80; x++)
            before.push_back(v->caller.cell(x, r));
    Key("/");
    const size_t from = v->caller_bytes.size();
    Key("\x01\x07\x0b\x1b[2J\x1b[1;31m\x9b\x8e");
    const std::string sent = v->caller_bytes.substr(from);
    for (char c : {'\x01', '\x07', '\x0b'})
        EXPECT_EQ(sent.find(c), std::string::npos) << int(c);
    EXPECT_EQ(sent.find("2J"), std::string::npos);
    // Only the PC characters were text (9Bh is the PC set's cent sign).
    EXPECT_EQ(Row(16), "Find: \x9B\x8E_");
    Esc();
    // Outside the tag column, the list and its marks, the status fields and
    // the pane, every cell is as the start screen left it.
    auto door_place = [](int x, int r) {
        return (r >= 3 && r <= 19 && x >= 2 && x <= 13) ||
               (r >= 3 && r <= 20 && x >= 16 && x <= 28) ||
               (r >= 2 && r <= 18 && x >= 33 && x <= 77) || (r == 20 && x >= 32 && x <= 54) ||
               (r == 20 && x >= 66 && x <= 71) || (r == 21 && x >= 32 && x <= 37);
    };
    for (int r = 1; r <= 24; r++)
        for (int x = 1; x <= 80; x++)
            if (!door_place(x, r)) {
                ASSERT_TRUE(SameLook(v->caller.cell(x - 1, r - 1),
                                     before[static_cast<size_t>((r - 1) * 80 + x - 1)]))
                    << "row " << r << " col " << x;
            }
    Quit();
}

TEST_F(Finding, NewFilesSinceTheLastCallAndASearchInsideThem) {
    b.bbs.AddArea(1, Files(60)); // uploads from 06-15-26 on: months 6-12, and 6 from day 15
    Start();
    Key("N");
    EXPECT_EQ(Row(17), "New since 06-15-26");
    // Files i with 1 + i % 12 >= 7, or month 6 from day 15 (none: i % 12 == 5
    // falls on days 6, 18 (i = 17), 2 (29), 14 (41), 26 (53)): 17 and 53.
    std::string names = Names();
    EXPECT_EQ(names.substr(0, 20), "0007 0008 0009 0010 ") << names;
    EXPECT_NE(names.find("0018 "), std::string::npos) << names;
    EXPECT_EQ(names.find("0006 "), std::string::npos) << names;
    Key("/");
    Key("0010");
    EXPECT_EQ(Row(17), "New since 06-15-26") << "both at once";
    EXPECT_EQ(Row(18), "1 file");
    Key("\r");
    Key(" ");
    Key("/");
    Key("\x7f\x7f\x7f\x7f");
    Key("\x1b", kSequenceWait + 600);
    Key("N");
    EXPECT_EQ(Row(17), "");
    EXPECT_EQ(BarName(v->caller), "FILE0010.ZIP") << "N again: every file, the bar kept";
    EXPECT_NE(Names().find("0011 "), std::string::npos) << "its neighbours back";
    // FILE0010 is header record 9 (the fourth, record 3, is not offered: the
    // list's tenth entry is FILE0011, but the tag names its own record).
    const std::string list = Quit();
    EXPECT_EQ(TagNames(list), std::vector<std::string>{"FILE0010.ZIP"});
    EXPECT_EQ(TagRecNos(list), std::vector<int>{9});
}

TEST_F(Finding, WithoutALastCallDateNShowsANoteAndChangesNothing) {
    b.bbs.AddArea(1, Files(30));
    for (const char* date : {"", "13-01-26", "1-2-26", "06/15/26"}) {
        last_call = date;
        Start();
        Key("N");
        EXPECT_EQ(Row(18), "New files: no date of the last call") << date;
        EXPECT_EQ(Row(17), "") << date;
        EXPECT_EQ(BarName(v->caller), "FILE0001.ZIP") << date;
        Key("2");
        EXPECT_EQ(Names().substr(0, 10), "0001 0002 ") << date;
        Quit();
    }
}

// A local call has no last call to go by: the operator's N gives a note.
TEST_F(Finding, ALocalCallGivesANoteForN) {
    b.bbs.AddArea(1, Files(30));
    DoorProcess d;
    b.setup(d, LineKind::kNone, false, 0); // baud 0: a local call
    d.env["QRIX_KEYS"] = "full";
    ASSERT_TRUE(d.start());
    VtermScreen op;
    op.feed_utf8(d.read_operator());
    ASSERT_EQ(write(d.op.master, "N", 1), 1);
    op.feed_utf8(d.read_operator());
    EXPECT_EQ(Trim(op.row_text(18).substr(32, 45)), "New files: not on a local call");
    ASSERT_EQ(write(d.op.master, "\x1b", 1), 1);
    EXPECT_EQ(d.wait(5000), 0);
}

TEST_F(Finding, SortOrdersOfTheListAndOfASearch) {
    auto files = Files(12);
    files[4].hdr.name = "alpha.zip";                     // names sort without case
    files[7].hdr.size = 999999;                          // the largest
    files[9].hdr.downloads = 500;                        // the most downloaded
    files[2].hdr.upload_date = rec::DosDate(2027, 1, 1); // the newest
    b.bbs.AddArea(1, files);
    Start();
    Key("T");
    EXPECT_EQ(Row(17), "Sorted: by name");
    EXPECT_EQ(Trim(v->caller.row_text(3).substr(16, 12)), "alpha.zip");
    Key("T");
    EXPECT_EQ(Row(17), "Sorted: newest upload first");
    EXPECT_EQ(Names().substr(0, 5), "0003 ");
    Key("T");
    EXPECT_EQ(Row(17), "Sorted: most downloaded first");
    EXPECT_EQ(Names().substr(0, 5), "0010 ");
    Key("T");
    EXPECT_EQ(Row(17), "Sorted: largest first");
    EXPECT_EQ(Names().substr(0, 5), "0008 ");
    // A search in that order, and a tag made there.
    Key("/");
    Key("file 1");
    EXPECT_EQ(Row(18), "4 files"); // files 1, 10, 11 and 12
    EXPECT_EQ(Row(17), "Sorted: largest first");
    EXPECT_EQ(Names(), "0011 0012 0010 0001 ") << "5,190, 3,109, 2,271 and 1,000 bytes";
    Key("\r");
    Key(" "); // FILE0011.ZIP, header record 10
    Key("T");
    EXPECT_EQ(Row(17), "") << "back to the stored order";
    EXPECT_EQ(Row(16), "Find: file 1");
    EXPECT_EQ(Names(), "0001 0010 0011 0012 ");
    const std::string list = Quit();
    EXPECT_EQ(TagNames(list), std::vector<std::string>{"FILE0011.ZIP"});
    EXPECT_EQ(TagRecNos(list), std::vector<int>{10});
}

} // namespace
