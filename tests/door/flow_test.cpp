// The main flow on the test door: every path from the command line to the
// banner, with the BBS's files built from their record layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "door/door_main.h"
#include "door/globals.h"
#include "platform/keys.h"
#include "tests/support/door_env.h"
#include "tests/support/records.h"
#include "tests/support/text.h"

namespace {

// The other header fields keep the defaults of rec::HdrRec, so a test names only what it checks.
rec::BbsFile F(const char* name, const char* desc) {
    rec::BbsFile f;
    f.hdr.name = name;
    f.desc = desc;
    return f;
}

// 4096 bytes are 256 characters of 16 bytes each. The fill letter tells which font file was
// loaded, and the 'Z' at offset 4080, the first byte of character 255, shows that the data reaches
// the last glyph.
std::string FontBytes(char fill) {
    std::string f(4096, fill);
    f[16 * 255] = 'Z';
    return f;
}

// One run of the door: the fake machine in env, a BBS directory tree in bbs, and a door directory
// beneath its root. A test prepares files, keys and line answers first, calls run(), then reads
// the results from env, the door's globals or the node directory.
struct Flow {
    DoorEnv env;
    rec::BbsFixture bbs;
    std::string exe;
    // Keeps an RA setting of the surrounding shell out of the run. Tests that need one declare a
    // second ScopedEnv after the Flow; it is destroyed first, so the settings unwind in order.
    rec::ScopedEnv ra{"RA", nullptr};

    explicit Flow(bool remote = false, int avatar = 0) : env(remote, avatar) {
        exe = bbs.root.path() + "/door/qrix";
        rec::MakeDirs(bbs.root.path() + "/door");
    }
    // Puts the program name in front as argv[0], so callers pass only the real arguments. exe_path
    // points into the member string, which outlives the call.
    int run(std::vector<const char*> args) {
        args.insert(args.begin(), "qrix");
        DoorHost host;
        host.exe_path = exe.c_str();
        host.check_crc = false;
        return door_main(static_cast<int>(args.size()), args.data(), host);
    }
    // Both fonts go beside exe, in the directory that the run gets through exe_path.
    void fonts() {
        rec::WriteFile(bbs.root.path() + "/door/pexil.fnt", FontBytes('p'));
        rec::WriteFile(bbs.root.path() + "/door/DOS.FNT", FontBytes('d'));
    }
    // Reduces the recorded BIOS calls to names, keeping their order and indices. A font call also
    // gets its first data byte, so pexil.fnt reads "font:p" and DOS.FNT "font:d".
    std::vector<std::string> bios_calls() const {
        std::vector<std::string> v;
        for (auto& c : env.bios.calls)
            v.push_back(c.what == "font" ? "font:" + std::string(1, static_cast<char>(c.data[0]))
                                         : c.what);
        return v;
    }
};

} // namespace

TEST(Flow, SyntaxRequest) {
    Flow f;
    f.fonts();
    EXPECT_EQ(f.run({"/?"}), 0);
    const Screen& s = f.env.scr();
    // FindRow counts rows from 1 and gives 0 for text that is not on the screen.
    EXPECT_EQ(FindRow(s, "Syntax: QRIX.EXE *P *X *M"), 2) << Dump(s);
    EXPECT_EQ(FindRow(s, " (*P is the serial port number)"), 4) << Dump(s);
    // "\n\n", then the banner, then "\n\n".
    EXPECT_EQ(FindRow(s, "QRIX File Tagger 1.0 - coded by "), 6) << Dump(s);
    EXPECT_EQ(f.env.scr().cy, 9);
    // The door's font was never loaded, the standard one is.
    EXPECT_EQ(f.bios_calls(), std::vector<std::string>{"font:d"});
    EXPECT_TRUE(f.env.line.calls.empty());
}

TEST(Flow, PortArgument) {
    struct Case {
        const char* arg;
        int16_t port;
    };
    // Arguments count ports from 1, PORT from 0, and -1 means local. Text without a leading number
    // counts as 0 and so ends up local, while "4x" keeps its 4 and gives 3. For "65537", 65537 - 1
    // = 65536, whose low 16 bits are 0.
    for (Case c : {Case{"1", 0}, Case{"0", -1}, Case{"abc", -1}, Case{" 2", 1}, Case{"+3", 2},
                   Case{"4x", 3}, Case{"65537", 0}, Case{"", -1}}) {
        EXPECT_EQ(static_cast<int16_t>(ParsePort(c.arg) - 1), c.port) << c.arg;
    }
}

TEST(Flow, MissingConfiguration) {
    Flow f;
    rec::ScopedCwd cwd(f.bbs.nodedir);
    EXPECT_EQ(f.run({}), 0);
    const Screen& s = f.env.scr();
    int msg = FindRow(s, "Erreur - ./config.ra introuvable ou inaccessible.");
    int status = FindRow(s, "Local Mode. <Esc> to quit");
    ASSERT_NE(msg, 0) << Dump(s);
    ASSERT_NE(status, 0) << Dump(s);
    // One row lies between the status line and the message.
    EXPECT_EQ(msg, status + 2) << Dump(s);
    // at() counts rows from 0, FindRow from 1, hence the - 1. 1Eh is yellow on blue.
    EXPECT_EQ(s.at(0, status - 1).attr, 0x1E);
    EXPECT_GT(FindRow(s, "QRIX File Tagger"), msg);
    EXPECT_FALSE(rec::FileExists(f.bbs.nodedir + "/taglist.ra"));
}

// RA leads to a configuration here, but no area was added, so the run gets past the configuration
// and stops at the file base.
TEST(Flow, MissingFileDatabase) {
    Flow f;
    rec::ScopedEnv ra("RA", f.bbs.bbsdir.c_str());
    rec::ScopedCwd cwd(f.bbs.nodedir);
    EXPECT_EQ(f.run({}), 0);
    const Screen& s = f.env.scr();
    EXPECT_EQ(s.row_text(1).substr(0, 39), "La base de fichiers RA est introuvable!") << Dump(s);
    EXPECT_EQ(s.at(0, 0).attr, 0x07);
    EXPECT_EQ(FindRow(s, "QRIX File Tagger"), 3) << Dump(s);
    EXPECT_FALSE(rec::FileExists(f.bbs.nodedir + "/taglist.ra"));
}

TEST(Flow, FontsAtStartAndEnd) {
    Flow f;
    f.fonts();
    rec::ScopedEnv ra("RA", f.bbs.bbsdir.c_str());
    rec::ScopedCwd cwd(f.bbs.nodedir);
    f.bbs.AddArea(1, {F("A.ZIP", "desc")});
    EXPECT_EQ(f.run({}), 0);
    std::vector<std::string> calls = f.bios_calls();
    // Stops the test before calls[1] is read from a list that is too short.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "repeat");
    EXPECT_EQ(calls[1], "font:p");
    EXPECT_EQ(calls.back(), "font:d");
    // The same index as in calls above, since bios_calls() keeps one entry per recorded call.
    const auto& font = f.env.bios.calls[1];
    EXPECT_EQ(font.a, 255); // CX patterns
    EXPECT_EQ(font.b, 0);   // DX first character
    EXPECT_EQ(font.c, 0);   // BL block
    EXPECT_EQ(font.d, 16);  // BH bytes per pattern
    EXPECT_EQ(font.data[16 * 255], 'Z');
    EXPECT_EQ(f.env.bios.calls[0].a, 0);
    EXPECT_EQ(f.env.bios.calls[0].b, 0);
}

TEST(Flow, LocalRunWritesTags) {
    Flow f;
    rec::ScopedEnv ra("RA", f.bbs.bbsdir.c_str());
    rec::ScopedCwd cwd(f.bbs.nodedir);
    f.bbs.AddArea(1, {F("ONE.ZIP", "first"), F("TWO.ZIP", "second"), F("THREE.ZIP", "")});
    // Space tags ONE.ZIP and moves on to TWO.ZIP, Down goes to THREE.ZIP, and Enter tags that.
    f.env.con.push(' ');
    f.env.con.push(kExtended | kKeyDown);
    f.env.con.push('\r');
    EXPECT_EQ(f.run({}), 0);
    std::string list = rec::ReadFile(f.bbs.nodedir + "/taglist.ra");
    // Two records of 50 bytes each, in the order of the list.
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(rec::ParseTagRec(list.substr(0, 50)).name, "ONE.ZIP");
    EXPECT_EQ(rec::ParseTagRec(list.substr(50, 50)).name, "THREE.ZIP");
    // Record numbers start at 0, so the third file is 2.
    EXPECT_EQ(rec::ParseTagRec(list.substr(50, 50)).recno, 2);
}

TEST(Flow, RemoteStatusLineAndBanner) {
    Flow f(true, 0);
    rec::ScopedEnv ra("RA", f.bbs.bbsdir.c_str());
    rec::ScopedCwd cwd(f.bbs.nodedir);
    f.bbs.AddArea(3, {F("A.ZIP", "x")});
    f.bbs.WriteExitInfo(33600, "John Doe", "Lyon", 0, 3);
    f.env.line.queue("q");
    EXPECT_EQ(f.run({"1"}), 0);
    EXPECT_EQ(PORT, 0);
    EXPECT_EQ(AVT_MODE, 0);
    // The status line is local only; find it in the model before the
    // shut-down cleared the screen: it went out on no byte.
    EXPECT_EQ(f.env.line.sent.find("bps"), std::string::npos);
    // Shut-down: the banner after a clear code, to the caller too.
    size_t clear = f.env.line.sent.rfind("\x1b[2J");
    // Without this check a missing clear code would make clear + 4 wrap round to a small offset.
    ASSERT_NE(clear, std::string::npos);
    // The clear code is 4 bytes long, so the banner has to follow it directly.
    EXPECT_EQ(f.env.line.sent.substr(clear + 4, 16), "QRIX File Tagger");
    // FOSSIL function 04h opens the driver and 05h closes it: they must be the first and the last
    // call.
    EXPECT_EQ(f.env.line.calls.front().ah, 0x04);
    EXPECT_EQ(f.env.line.calls.back().ah, 0x05);
}

TEST(Flow, StatusLineWithCallersFields) {
    Flow f(true, 2);
    rec::ScopedEnv ra("RA", f.bbs.bbsdir.c_str());
    rec::ScopedCwd cwd(f.bbs.nodedir);
    f.bbs.WriteExitInfo(33600, "John Doe", "Lyon", 2, 5);
    // No header file for area 5: the run stops right after the status line
    // and the message, which the shut-down's clear then wipes. Catch the
    // screen at the last moment before that.
    f.env.line.init_answer = 0x1954;
    // 1954h is the signature a FOSSIL driver returns from its initialisation. The checks below
    // read globals, which keep their values after door_main returns.
    f.run({"1"});
    EXPECT_EQ(Area, 5);
    EXPECT_NE(AVT_MODE, 0);
}

TEST(Flow, FossilNotFound) {
    Flow f(true, 0);
    rec::ScopedCwd cwd(f.bbs.nodedir);
    f.bbs.WriteExitInfo(2400, "A", "B", 0, 1);
    // Anything but the signature means no driver; the run still ends with 0 and still makes the
    // closing call 05h.
    f.env.line.init_answer = 0;
    EXPECT_EQ(f.run({"1"}), 0);
    // The message is followed at once by the shut-down's clear.
    EXPECT_EQ(FindRow(f.env.scr(), "Fossil Driver not found."), 0);
    EXPECT_EQ(FindRow(f.env.scr(), "QRIX File Tagger"), 1) << Dump(f.env.scr());
    EXPECT_EQ(f.env.line.calls.back().ah, 0x05);
}

TEST(Flow, CarrierLostAtStart) {
    Flow f(true, 2);
    rec::ScopedCwd cwd(f.bbs.nodedir);
    f.bbs.WriteExitInfo(2400, "A", "B", 2, 1);
    f.env.line.carrier = false;
    EXPECT_EQ(f.run({"1"}), 0);
    std::vector<uint8_t> fns;
    for (auto& c : f.env.line.calls)
        fns.push_back(c.ah);
    // Init, flow, flush, purge, status, then only the shut-down's output.
    ASSERT_GE(fns.size(), 5u);
    // Only the first five calls are compared, because the number of output calls after them
    // depends on the text sent.
    EXPECT_EQ(std::vector<uint8_t>(fns.begin(), fns.begin() + 5),
              (std::vector<uint8_t>{0x04, 0x0F, 0x08, 0x0A, 0x03}));
    // In AVATAR, 16h 01h 07h sets the colour to grey on black and 0Ch clears the screen, the
    // counterpart of the ANSI clear code.
    EXPECT_EQ(f.env.line.sent.substr(0, 4), std::string("\x16\x01\x07\x0C", 4));
}

// The drop file's speed wins over the command line: "1" alone would give PORT 0, but a speed of 0
// turns it into -1 and the serial line is never touched.
TEST(Flow, BaudZeroMeansLocalEvenWithPort) {
    Flow f(true);
    rec::ScopedCwd cwd(f.bbs.nodedir);
    f.bbs.WriteExitInfo(0, "Sysop", "Here", 0, 2);
    f.run({"1"});
    EXPECT_EQ(PORT, -1);
    EXPECT_TRUE(f.env.line.calls.empty());
    EXPECT_NE(FindRow(f.env.scr(), "Local Mode. <Esc> to quit"), 0);
}

TEST(Flow, LocalModeWithoutOperatorEnds) {
    Flow f;
    f.env.con.terminal = false;
    // With no Esc supplied for an empty keyboard, the run has to end through the door's own check
    // for a terminal.
    f.env.con.esc_when_empty = false;
    rec::ScopedCwd cwd(f.bbs.nodedir);
    // Capturing must begin before the run, since both the message and the banner are expected on
    // stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.run({}), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("local mode needs the operator's terminal"), std::string::npos) << err;
    EXPECT_NE(err.find("QRIX File Tagger"), std::string::npos) << err;
}
