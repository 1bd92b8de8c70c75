// The caller's character set: UTF-8 text for a modern terminal, checked
// against an independent UTF-8 terminal cell for cell; AVATAR code bytes
// untouched; the auto probe against a UTF-8, a CP437 and a silent terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ansi/player.h"
#include "comm/input.h"
#include "comm/linemode.h"
#include "comm/output.h"
#include "comm/probe.h"
#include "door/globals.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tests/browse/line_terminal.h"
#include "tests/e2e/e2e_common.h"
#include "tests/support/door_env.h"
#include "tests/support/records.h"
#include "tests/support/text.h"

namespace {

using namespace std::chrono_literals;

// Box-drawing frame, the four shades and blocks, accented letters.
const std::string kArt =
    "\x1b[1;33;44m\xC9\xCD\xCD\xCD\xCD\xBB\x1b[0m \xB0\xB1\xB2\xDB \x82\x85\x81\x87\r\n"
    "\x1b[1;33;44m\xBA\x1b[0;32mqrix\x1b[1;33;44m\xBA\x1b[0m\r\n"
    "\x1b[23;1H\x1b[36m\xDA\xC4\xC4\xC2\xC4\xC4\xBF \xDC\xDF\xDD\xDE\x1b[0m";
// A description with accents, a rule and shades.
const std::string kDesc = "Caf\x82 cr\x8Ame br\x96l\x82\x65 \x84 la fran\x87\x61ise\r\n"
                          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 \xB0\xB1\xB2 \xFB done\r\n";

struct DoorRun {
    explicit DoorRun(Term t, int avatar = 0) : env(true, avatar), line(t) {
        SetFossil(&line);
        env.con.esc_when_empty = false;
        b.basepath = env.dir;
        b.MakeFiles(6);
        for (int i = 0; i < 6; i++)
            b.files[i].DescPtr = 0;
        b.SetName(2, "\x8E\x99\x9A.ZIP"); // names with PC letters
        b.WriteDesc(kDesc);
    }
    // The start screen and the file list on `keys`, as the main flow runs them.
    void Visit(const std::string& keys) {
        rec::WriteFile(env.path("tag.ans"), kArt);
        cls();
        Ansi(env.path("tag.ans").c_str());
        line.queue(keys);
        b.FileList();
    }
    DoorEnv env;
    TerminalLine line;
    Browse b;
};

TEST(CallerCharset, Utf8CallerSeesTheOperatorsScreen) {
    LineModeGuard g(Charset::kUtf8);
    DoorRun s(Term::kUtf8);
    // Tag the first file (mark, then the bar on the second), two down, tag.
    s.Visit(" 22 ");
    EXPECT_EQ(DiffRows(s.line, OpScreen{s.env.scr()}, 1, 24), "") << Dump(s.env.scr());
    // The tag mark is the check mark the operator's screen shows.
    EXPECT_NE(s.line.sent.find("\xE2\x9C\x93"), std::string::npos);
    // Not one byte of the PC character set went out raw: every byte from 80h
    // on belongs to a UTF-8 sequence.
    const std::string& out = s.line.sent;
    for (size_t i = 0; i < out.size();) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
        ASSERT_NE(n, 0u) << "raw byte " << Hex(out.substr(i, 1)) << " at " << i;
        for (size_t k = 1; k < n; k++)
            ASSERT_EQ(static_cast<unsigned char>(out[i + k]) & 0xC0, 0x80) << "at " << i;
        i += n;
    }
}

TEST(CallerCharset, DefaultSendsThePcBytes) {
    DoorRun s(Term::kCp437);
    s.Visit(" 22 ");
    EXPECT_EQ(DiffRows(s.line, OpScreen{s.env.scr()}, 1, 24), "");
    EXPECT_NE(s.line.sent.find('\xFB'), std::string::npos);
    EXPECT_EQ(s.line.sent.find("\xE2\x9C\x93"), std::string::npos);
}

TEST(CallerCharset, Utf8ClearScreenHomesTheCursor) {
    LineModeGuard g(Charset::kUtf8);
    DoorEnv env(true, 0);
    cls();
    EXPECT_EQ(env.line.sent, "\x1b[2J\x1b[H");
    SetLineSettings(LineSettings{});
    env.line.sent.clear();
    cls();
    EXPECT_EQ(env.line.sent, "\x1b[2J");
}

// An AVATAR stream cut into codes and text: codes as they are, each text
// byte from 80h on as its UTF-8 sequence.
std::string Utf8Text(const std::string& avt) {
    std::string out;
    for (size_t i = 0; i < avt.size();) {
        const unsigned char c = static_cast<unsigned char>(avt[i]);
        size_t n = 0;
        if (c == 0x16 && i + 1 < avt.size()) {
            const unsigned char cmd = static_cast<unsigned char>(avt[i + 1]);
            n = 2 + (cmd == 0x01 ? 1 : cmd == 0x08 ? 2 : cmd == 0x0C ? 3 : 0);
        } else if (c == 0x19) {
            n = 3;
        }
        if (n) {
            out += avt.substr(i, n);
            i += n;
        } else {
            out += c >= 0x80 ? Cp437ToUtf8(c) : std::string(1, static_cast<char>(c));
            i++;
        }
    }
    return out;
}

TEST(CallerCharset, AvatarCodesKeepTheirBytesInUtf8) {
    std::string pc, utf;
    {
        DoorRun s(Term::kAvatar, 1);
        s.Visit(" 22 ");
        pc = s.line.sent;
    }
    {
        LineModeGuard g(Charset::kUtf8);
        DoorRun s(Term::kAvatar, 1);
        s.Visit(" 22 ");
        utf = s.line.sent;
    }
    EXPECT_EQ(Hex(utf), Hex(Utf8Text(pc)));
    // A parameter from 80h on is a parameter too.
    LineModeGuard g(Charset::kUtf8);
    DoorEnv env(true, 1);
    LineCode(B({0x16, 0x01, 0x8F}), CodeKind::kColour, 0x8F);
    LineCode(B({0x16, 0x08, 0x82, 0x85}), CodeKind::kCursor, 0x85, 0x82);
    envoi(0x8F, 0);
    EXPECT_EQ(Hex(env.line.sent), Hex(B({0x16, 0x01, 0x8F, 0x16, 0x08, 0x82, 0x85, 0xC3, 0x85})));
}

struct Probe {
    Probe(Term t, int avatar = 0) : env(true, avatar), line(t) {
        SetFossil(&line);
        line.hang_up_when_done = false;
    }
    LineModeGuard g{Charset::kAuto};
    DoorEnv env;
    TerminalLine line;
};

TEST(CallerCharset, AutoFindsAUtf8Terminal) {
    Probe p(Term::kUtf8);
    LineProbe(2000);
    EXPECT_TRUE(LineUtf8());
    EXPECT_STREQ(LineCharsetNote(), "UTF-8 (detected)");
    EXPECT_EQ(Hex(p.line.sent), Hex(std::string(ProbeBytes()) + "\r\x1b[K"));
    // The report was read, none of it is left for the keys, and the probe
    // left nothing on the caller's screen.
    EXPECT_TRUE(p.line.rx.empty());
    EXPECT_EQ(p.line.row_text(1), std::string(80, ' '));
    EXPECT_EQ(p.line.vt.cursor_x(), 1);
}

TEST(CallerCharset, AutoFindsACp437Terminal) {
    Probe p(Term::kCp437);
    LineProbe(2000);
    EXPECT_FALSE(LineUtf8());
    EXPECT_STREQ(LineCharsetNote(), "CP437 (detected)");
    EXPECT_TRUE(p.line.rx.empty());
    EXPECT_EQ(p.line.row_text(1), std::string(80, ' '));
}

TEST(CallerCharset, AutoWithASilentTerminalIsCp437AndALateReportMakesNoKeys) {
    Probe p(Term::kUtf8);
    p.line.silent = true;
    LineProbe(50);
    EXPECT_FALSE(LineUtf8());
    EXPECT_STREQ(LineCharsetNote(), "CP437 (no answer)");
    EXPECT_GT(p.line.idles, 0);
    // The report comes after all, then the caller presses 2 (Down) and an
    // arrow: the keys are those two alone.
    p.env.con.esc_when_empty = false;
    p.line.queue("\x1b[1;2R2\x1b[A");
    EXPECT_EQ(Input(), kKeyDown);
    EXPECT_EQ(Input(), kKeyUp);
}

// The report begins inside the probe's bound and ends after it, cut at
// every byte: the probe waits for its end and reads it, and none of it is
// left to become keys (26;66 would be two PgDn).
TEST(CallerCharset, AReportCutAcrossTheBoundIsReadWhole) {
    const std::string report = "\x1b[26;66R";
    for (size_t cut = 1; cut < report.size(); cut++) {
        Probe p(Term::kCp437);
        p.line.silent = true;
        p.line.queue(report.substr(0, cut));
        const auto start = std::chrono::steady_clock::now();
        bool rest_sent = false;
        p.line.on_idle = [&] {
            if (rest_sent || std::chrono::steady_clock::now() - start < 60ms) return;
            p.line.queue(report.substr(cut));
            rest_sent = true;
        };
        LineProbe(50);
        p.line.on_idle = nullptr;
        EXPECT_TRUE(rest_sent) << "cut at " << cut;
        EXPECT_STREQ(LineCharsetNote(), "CP437 (detected)") << "cut at " << cut;
        p.env.con.esc_when_empty = false;
        p.line.queue("E");
        EXPECT_EQ(Input(), kKeyE) << "cut at " << cut;
    }
}

// A report that begins and never ends holds the probe a short while only;
// what came of it is dropped, and the keys after it are keys.
TEST(CallerCharset, AReportThatNeverEndsIsGivenUp) {
    Probe p(Term::kCp437);
    p.line.silent = true;
    p.line.queue("\x1b[26;");
    p.line.on_idle = [] { std::this_thread::sleep_for(5ms); };
    LineProbe(50);
    p.line.on_idle = nullptr;
    EXPECT_STREQ(LineCharsetNote(), "CP437 (no answer)");
    p.env.con.esc_when_empty = false;
    p.line.queue("2");
    EXPECT_EQ(Input(), kKeyDown);
}

TEST(CallerCharset, AutoStopsWaitingAtAHangUp) {
    Probe p(Term::kUtf8);
    p.line.silent = true;
    p.line.carrier = false;
    LineProbe(60000);
    EXPECT_EQ(p.line.idles, 0);
    EXPECT_FALSE(LineUtf8());
}

TEST(CallerCharset, AutoNeverAsksAnAvatarCaller) {
    Probe p(Term::kAvatar, 1);
    LineProbe(2000);
    EXPECT_EQ(p.line.sent, "");
    EXPECT_FALSE(LineUtf8());
    EXPECT_STREQ(LineCharsetNote(), "CP437 (AVATAR)");
}

TEST(CallerCharset, AutoInLocalModeSendsNothing) {
    LineModeGuard g(Charset::kAuto);
    DoorEnv env(false, 0);
    LineProbe(2000);
    EXPECT_EQ(env.line.sent, "");
    EXPECT_EQ(env.line.calls.size(), 0u);
}

TEST(CallerCharset, SettingsFromTheEnvironment) {
    struct Case {
        const char* cs;
        const char* out;
        Charset want_cs;
        OutputMode want_out;
    } cases[] = {
        {nullptr, nullptr, Charset::kCp437, OutputMode::kExact},
        {"cp437", "exact", Charset::kCp437, OutputMode::kExact},
        {"utf8", "lean", Charset::kUtf8, OutputMode::kLean},
        {"auto", nullptr, Charset::kAuto, OutputMode::kExact},
        {"UTF-8", "fast", Charset::kUtf8, OutputMode::kExact},
        {"latin1", "LEAN", Charset::kCp437, OutputMode::kLean},
    };
    for (const Case& c : cases) {
        rec::ScopedEnv a("QRIX_CHARSET", c.cs);
        rec::ScopedEnv b("QRIX_OUTPUT", c.out);
        LineSettings s = ReadLineSettings();
        EXPECT_EQ(s.charset, c.want_cs) << (c.cs ? c.cs : "unset");
        EXPECT_EQ(s.output, c.want_out) << (c.out ? c.out : "unset");
    }
}

} // namespace
