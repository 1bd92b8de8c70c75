// The demo BBS as `make demo` builds it: its descriptions fit the pane, and
// its start screen is a backdrop that frames the door's windows without
// showing through them. The real door runs on the demo twice, once with the
// demo's start screen and once with an empty one, with the same keys; inside
// the windows both visits must look the same on both screens, and outside
// them the caller must see the picture as it was drawn.
#include "tests/e2e/e2e_common.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const std::string kSource = QRIX_SOURCE_DIR;

struct DemoFileText {
    std::string head;               // NAME SIZE DOWNLOADS [flags]
    std::vector<std::string> lines; // the description
};

// demo/files.txt as the demo builder reads it: '#' lines left out, blocks
// separated by "--", the first line of a block its file.
std::vector<DemoFileText> ReadDemoFiles() {
    std::ifstream in(kSource + "/demo/files.txt");
    std::vector<DemoFileText> out;
    std::string line;
    bool head = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#') continue;
        if (line == "--") {
            head = true;
            continue;
        }
        if (head) {
            out.push_back({line, {}});
            head = false;
        } else {
            out.back().lines.push_back(line);
        }
    }
    return out;
}

TEST(Demo, DescriptionsFitThePane) {
    std::vector<DemoFileText> files = ReadDemoFiles();
    ASSERT_GE(files.size(), 30u);
    int longer_than_pane = 0;
    for (const DemoFileText& f : files) {
        for (const std::string& l : f.lines)
            EXPECT_LE(l.size(), 45u) << f.head << ": \"" << l << "\" is wider than the pane";
        if (f.lines.size() > 17)
            longer_than_pane++;
        else
            EXPECT_LE(f.lines.size(), 10u) << f.head << ": more than ten lines";
    }
    // One is longer than the pane, to show where the door cuts.
    EXPECT_EQ(longer_than_pane, 1);
}

// The places the door writes, 1-based and inclusive.
struct Window {
    const char* what;
    int left, top, right, bottom;
};
const Window kWindows[] = {
    {"tag column", 2, 3, 13, 19}, {"file list", 16, 3, 28, 20}, {"pane", 33, 2, 77, 18},
    {"size", 32, 20, 54, 20},     {"(Free)", 66, 20, 71, 20},   {"downloads", 32, 21, 39, 21},
};

const Window* WindowAt(int col, int row) {
    for (const Window& w : kWindows)
        if (col >= w.left && col <= w.right && row >= w.top && row <= w.bottom) return &w;
    return nullptr;
}

// The first cell of rows 1-24 that differs, inside the windows (`inside`) or
// outside them; empty when none does.
template <class A, class B>
std::string Diff(const A& got, const B& want, bool inside, const char* got_name,
                 const char* want_name) {
    for (int r = 1; r <= 24; r++)
        for (int c = 1; c <= 80; c++) {
            const Window* w = WindowAt(c, r);
            if ((w != nullptr) != inside) continue;
            Cell g = got.cell(c - 1, r - 1), e = want.cell(c - 1, r - 1);
            if (SameLook(g, e)) continue;
            char buf[200];
            std::snprintf(buf, sizeof buf, "row %d col %d (%s): %s '%c' %02X, %s '%c' %02X\n", r, c,
                          w ? w->what : "the picture", got_name, g.ch, g.attr, want_name, e.ch,
                          e.attr);
            return buf + std::string(got_name) + ": |" + got.row_text(r) + "|\n" + want_name +
                   ": |" + want.row_text(r) + "|";
        }
    return {};
}

// A demo BBS built by the demo builder; `ans`: the start screen it gets.
struct DemoBbs {
    rec::TempDir dir;
    bool ok = false;

    // `exitinfo`: the demo's drop file of a remote ANSI or AVATAR caller.
    DemoBbs(const std::string* ans, const char* exitinfo) {
        std::string cmd = std::string("'") + QRIX_MKDEMO + "' '" + kSource + "/demo' '" +
                          dir.path() + "' '" + QRIX_BINARY + "' >/dev/null";
        ok = std::system(cmd.c_str()) == 0;
        if (ans) rec::WriteFile(dir / "door/tag.ans", *ans);
        rec::WriteFile(dir / "node1/exitinfo.bbs", rec::ReadFile(dir / exitinfo));
    }
    bool full_keys = false; // QRIX_KEYS=full, as `make demo` runs it

    void setup(DoorProcess& d) {
        d.binary = dir / "door/qrix";
        d.cwd = dir / "node1";
        d.env["RA"] = "C:\\RA";
        d.env["QRIX_DRIVE_C"] = dir.path();
        if (full_keys) {
            d.env["QRIX_KEYS"] = "full";
            d.env["TZ"] = "UTC";
        }
        d.args = {"1"};
    }
};

// One visit: the screens after start-up and after each key.
struct Visit {
    std::vector<std::string> caller, op; // each step's whole byte stream so far
};

Visit RunVisit(DemoBbs& bbs, const std::vector<std::string>& keys) {
    Visit v;
    DoorProcess d;
    bbs.setup(d);
    if (!d.start()) return v;
    std::string c, o;
    d.read_both(c, o);
    v.caller.push_back(c);
    v.op.push_back(o);
    for (const std::string& k : keys) {
        d.send(k);
        d.read_both(c, o);
        v.caller.push_back(c);
        v.op.push_back(o);
    }
    d.wait(5000);
    return v;
}

template <class CallerScreen> void CheckBackdrop(const char* exitinfo) {
    std::string art = rec::ReadFile(kSource + "/demo/tag.ans");
    ASSERT_FALSE(art.empty());
    const std::string empty;
    DemoBbs with(nullptr, exitinfo), without(&empty, exitinfo);
    ASSERT_TRUE(with.ok && without.ok) << "the demo builder failed";

    // Tag three files, page, tag one there, to the end and back, the tag
    // list with one removal, back to the file list, leave.
    const std::vector<std::string> keys = {" ", "2", " ", "2", "2", "2", "2", "2", "2", "2",
                                           "6", " ", "O", "G", "E", " ", "2", "q", "Q"};
    Visit a = RunVisit(with, keys), b = RunVisit(without, keys);
    ASSERT_EQ(a.caller.size(), keys.size() + 1);
    ASSERT_EQ(b.caller.size(), keys.size() + 1);

    // The picture alone, as the caller's terminal draws it (a CR before
    // every LF, as the player sends it).
    std::string sent;
    for (char ch : art) {
        if (ch == '\n') sent += '\r';
        sent += ch;
    }
    VtermScreen picture;
    picture.feed(sent);

    // The last step is the door's closing banner; every step before it
    // shows the browser.
    for (size_t i = 0; i + 1 < a.caller.size(); i++) {
        const std::string step = i == 0 ? "after start-up" : "after key '" + keys[i - 1] + "'";
        CallerScreen ca, cb;
        VtermScreen oa, ob;
        ca.feed(a.caller[i]);
        cb.feed(b.caller[i]);
        oa.feed_utf8(a.op[i]);
        ob.feed_utf8(b.op[i]);
        EXPECT_EQ(Diff(ca, cb, true, "backdrop", "empty"), "") << "caller, " << step;
        EXPECT_EQ(Diff(oa, ob, true, "backdrop", "empty"), "") << "operator, " << step;
        EXPECT_EQ(Diff(ca, picture, false, "caller", "picture"), "") << step;
        EXPECT_EQ(Diff(oa, picture, false, "operator", "picture"), "") << step;
        // No pause: the status line stands on line 25.
        EXPECT_NE(oa.row_text(25).find("Demo Caller of Telnet (38400 bps) - Area #1"),
                  std::string::npos)
            << step << ": " << oa.row_text(25);
    }
    // The visit did what the keys say: the tag list showed the tags.
    CallerScreen tags;
    tags.feed(a.caller[keys.size() - 4]); // after E
    EXPECT_NE(tags.row_text(3).find("SYSOP.ZIP"), std::string::npos) << tags.row_text(3);
    EXPECT_NE(tags.row_text(4).find("QRIXDOOR.ZIP"), std::string::npos) << tags.row_text(4);
}

// The pane's rows (2-18) of a screen, one after another.
template <class S> std::string PaneText(const S& s) {
    std::string out;
    for (int r = 2; r <= 18; r++)
        out += s.row_text(r).substr(32, 45) + "\n";
    return out;
}

// With the full key set, V in the demo shows what lies in the area's
// directory: an archive's entries, a text file that is no archive, a file
// that is not there. Both screens show the same pane.
TEST(Demo, DetailsListTheArchivesOnDisk) {
    DemoBbs bbs(nullptr, "exitinfo.remote");
    ASSERT_TRUE(bbs.ok) << "the demo builder failed";
    bbs.full_keys = true;
    struct Step {
        std::string keys; // sent before V
        std::vector<std::string> shows;
    } steps[] = {
        // The bar starts on QRIXDOOR.ZIP, a ZIP archive.
        {"",
         {"Contents  ZIP, 5 entries", "FILE_ID.DIZ",
          "QRIX.EXE                     61440 1994-06-01", "READ.ME"}},
        // TELIX351.ZIP: more entries than the pane has rows.
        {"V2", {"Contents  ZIP, 17 entries", "TELIX.EXE                   245760 1994-05-20"}},
        // TLX351B.ZIP is not in the directory.
        {"V2", {"Contents  not on line"}},
    };
    std::vector<std::string> keys;
    for (const Step& s : steps) {
        for (char k : s.keys)
            keys.push_back(std::string(1, k));
        keys.push_back("V");
    }
    keys.push_back("Q");
    Visit v = RunVisit(bbs, keys);
    ASSERT_EQ(v.caller.size(), keys.size() + 1);
    size_t step = 0;
    for (const Step& s : steps) {
        step += s.keys.size() + 1; // the screens after this step's V
        VtermScreen caller, op;
        caller.feed(v.caller[step]);
        op.feed_utf8(v.op[step]);
        const std::string pane = PaneText(caller);
        for (const std::string& want : s.shows)
            EXPECT_NE(pane.find(want), std::string::npos)
                << "after " << step << " keys, no \"" << want << "\" in the pane:\n"
                << pane;
        EXPECT_EQ(pane, PaneText(op)) << "after " << step << " keys";
    }
}

TEST(Demo, BackdropLeavesTheWindowsToTheDoorAnsi) {
    CheckBackdrop<VtermScreen>("exitinfo.remote");
}
TEST(Demo, BackdropLeavesTheWindowsToTheDoorAvatar) {
    CheckBackdrop<AvatarScreen>("exitinfo.avatar");
}

} // namespace
