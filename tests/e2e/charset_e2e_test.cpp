// QRIX_CHARSET on the built door, over a pty and a telnet socket: the
// caller's terminal (libvterm taking UTF-8 or CP437, answering the cursor
// position request or not) shows the operator's screen cell for cell, and
// the operator's status line says how the caller's text goes out.
#include "tests/e2e/e2e_common.h"

namespace {

const std::string kArt = "\x1b[2J\x1b[1;33;44m\xC9\xCD\xCD\xCD\xBB \xB0\xB1\xB2\xDB\x1b[0m\r\n"
                         "\x1b[32mCaf\x82 cr\x8Ame \x84\x1b[0m\r\n"
                         "\x1b[23;1H\x1b[36m\xDA\xC4\xC4\xBF\x1b[0m";

enum class Caller { kUtf8, kCp437, kSilentCp437, kAvatar };

struct Case {
    const char* name;
    const char* setting; // QRIX_CHARSET, nullptr: unset
    Caller caller;
    const char* note; // on the operator's row 25, "" for none
};

const Case kCases[] = {
    {"Default", nullptr, Caller::kCp437, ""},
    {"Cp437", "cp437", Caller::kCp437, ""},
    {"Utf8", "utf8", Caller::kUtf8, "UTF-8"},
    {"AutoUtf8Terminal", "auto", Caller::kUtf8, "UTF-8 (detected)"},
    {"AutoCp437Terminal", "auto", Caller::kCp437, "CP437 (detected)"},
    {"AutoSilentTerminal", "auto", Caller::kSilentCp437, "CP437 (no answer)"},
    {"AutoAvatarCaller", "auto", Caller::kAvatar, "CP437 (AVATAR)"},
};

struct Screens {
    explicit Screens(Caller k) : kind(k) {}
    Caller kind;
    VtermScreen vt;
    AvatarScreen avt;
    VtermScreen local;
    std::string all; // everything the caller received
    Cell cell(int x0, int y0) const {
        return kind == Caller::kAvatar ? avt.cell(x0, y0) : vt.cell(x0, y0);
    }
    std::string row_text(int r) const {
        return kind == Caller::kAvatar ? avt.row_text(r) : vt.row_text(r);
    }
    // Reads both sides, sending the terminal's answers back at once, until
    // nothing came for settle_ms.
    void pump(DoorProcess& d, int settle_ms = 300) {
        for (int quiet = 0;;) {
            std::string c, o;
            d.read_both(c, o, 100);
            all += c;
            if (kind == Caller::kUtf8)
                vt.feed_utf8(c);
            else if (kind == Caller::kAvatar)
                avt.feed(c);
            else
                vt.feed(c);
            local.feed_utf8(o);
            std::string a = vt.take_answers();
            if (!a.empty() && kind != Caller::kSilentCp437) {
                d.send(a);
                continue;
            }
            if (!c.empty() || !o.empty())
                quiet = 0;
            else if ((quiet += 100) >= settle_ms)
                return;
        }
    }
};

class CharsetE2e : public ::testing::TestWithParam<std::tuple<LineKind, Case>> {};

TEST_P(CharsetE2e, CallerSeesTheOperatorsScreen) {
    const LineKind line = std::get<0>(GetParam());
    const Case& k = std::get<1>(GetParam());
    E2eBbs b(20, kArt);
    DoorProcess d;
    b.setup(d, line, k.caller == Caller::kAvatar);
    if (k.setting) d.env["QRIX_CHARSET"] = k.setting;
    ASSERT_TRUE(d.start());
    Screens s(k.caller);
    // Long enough a quiet spell to outlast the probe's wait.
    s.pump(d, 1800);
    EXPECT_EQ(DiffRows(s, s.local, 1, 24), "") << "after start-up";
    const std::string status = s.local.row_text(25);
    if (*k.note) {
        EXPECT_NE(status.find(k.note), std::string::npos) << status;
    } else {
        EXPECT_EQ(status.find("UTF-8"), std::string::npos) << status;
        EXPECT_EQ(status.find("CP437"), std::string::npos) << status;
    }
    const bool probed = s.all.find("\x1b[6n") != std::string::npos;
    EXPECT_EQ(probed, k.setting && std::string(k.setting) == "auto" && k.caller != Caller::kAvatar);
    // The probe's report never became a key: the bar is still on the first file.
    EXPECT_NE(s.row_text(3).find("FILE0001.ZIP"), std::string::npos) << s.row_text(3);
    EXPECT_EQ(s.local.cell(16, 2).attr, 0x1F) << s.local.row_text(3);
    for (const char* key : {" ", "2", " ", "6"}) {
        d.send(key);
        s.pump(d);
        EXPECT_EQ(DiffRows(s, s.local, 1, 24), "") << "after key '" << key << "'";
    }
    d.send("Q");
    s.pump(d);
    EXPECT_EQ(d.wait(5000), 0);
    // A UTF-8 terminal's clear screen does not home the cursor; the door
    // sends the home itself, so the banner starts at the top.
    if (k.caller == Caller::kUtf8) {
        EXPECT_NE(s.row_text(1).find("QRIX File Tagger"), std::string::npos) << s.row_text(1);
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<LineKind, Case>>& p) {
    return std::string(std::get<0>(p.param) == LineKind::kSocket ? "Socket" : "Pty") +
           std::get<1>(p.param).name;
}

INSTANTIATE_TEST_SUITE_P(Lines, CharsetE2e,
                         ::testing::Combine(::testing::Values(LineKind::kDevice, LineKind::kSocket),
                                            ::testing::ValuesIn(kCases)),
                         CaseName);

} // namespace
