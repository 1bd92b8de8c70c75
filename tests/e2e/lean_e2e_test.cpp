// QRIX_OUTPUT=lean on the built door: the caller's screen, rendered by an
// independent emulator, equals the operator's after start-up, after every
// key and after a burst typed ahead, on a pty and a socket, in ANSI, AVATAR
// and with UTF-8 text; the banner still comes whole at the end.
#include "tests/e2e/e2e_common.h"

#ifdef QRIX_HAVE_VTERM
namespace {

const std::string kArt = "\x1b[2J\x1b[1;33;44m QRIX lean start screen \xB0\xB1\xB2 \x1b[0m\r\n"
                         "\x1b[32mgreen line\x1b[0m\r\n"
                         "\x1b[5;10H\x1b[1;31mat 5,10\x1b[0m\r\n";

struct LeanCase {
    const char* name;
    LineKind line;
    bool avatar;
    bool utf8;
};

class LeanE2e : public ::testing::TestWithParam<LeanCase> {};

TEST_P(LeanE2e, CallerSeesTheOperatorsScreen) {
    const LeanCase& k = GetParam();
    E2eBbs b(40, kArt);
    DoorProcess d;
    b.setup(d, k.line, k.avatar);
    d.env["QRIX_OUTPUT"] = "lean";
    if (k.utf8) d.env["QRIX_CHARSET"] = "utf8";
    ASSERT_TRUE(d.start());
    VtermScreen vt;
    AvatarScreen avt;
    VtermScreen local;
    std::string all;
    auto pump = [&] {
        std::string c, o;
        d.read_both(c, o);
        all += c;
        if (k.avatar)
            avt.feed(c);
        else if (k.utf8)
            vt.feed_utf8(c);
        else
            vt.feed(c);
        local.feed_utf8(o);
    };
    auto diff = [&] { return k.avatar ? DiffRows(avt, local, 1, 24) : DiffRows(vt, local, 1, 24); };
    pump();
    EXPECT_EQ(diff(), "") << "after start-up";
    // Tag, move, page, burst of Downs typed ahead, tag, tag list, remove,
    // back, up, quit.
    const char* keys[] = {" ", "2", "6", "2222222222", " ", "E", " ", "q", "8", "Q"};
    for (const char* key : keys) {
        d.send(key);
        pump();
        if (std::string(key) == "Q") break;
        EXPECT_EQ(diff(), "") << "after keys '" << key << "'";
    }
    EXPECT_EQ(d.wait(5000), 0);
    const std::string tail = "Thanks for calling - back to the BBS...";
    EXPECT_EQ(all.substr(all.size() - std::min(all.size(), tail.size())), tail);
    const std::string list = rec::ReadFile(b.bbs.TagListPath());
    EXPECT_EQ(list.size(), 50u); // two tagged, one removed in the tag list
}

INSTANTIATE_TEST_SUITE_P(Lines, LeanE2e,
                         ::testing::Values(LeanCase{"AnsiPty", LineKind::kDevice, false, false},
                                           LeanCase{"AvatarPty", LineKind::kDevice, true, false},
                                           LeanCase{"AnsiSocket", LineKind::kSocket, false, false},
                                           LeanCase{"AvatarSocket", LineKind::kSocket, true, false},
                                           LeanCase{"Utf8Pty", LineKind::kDevice, false, true}),
                         [](const ::testing::TestParamInfo<LeanCase>& p) { return p.param.name; });

} // namespace
#endif
