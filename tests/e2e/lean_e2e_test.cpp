// QRIX_OUTPUT=lean on the built door: the caller's screen, rendered by an
// independent emulator, equals the operator's after start-up, after every
// key and after a burst typed ahead, on a pty and a socket, in ANSI, AVATAR
// and with UTF-8 text; the banner still comes whole at the end.
#include "tests/e2e/e2e_common.h"

namespace {

const std::string kArt = "\x1b[2J\x1b[1;33;44m QRIX lean start screen \xB0\xB1\xB2 \x1b[0m\r\n"
                         "\x1b[32mgreen line\x1b[0m\r\n"
                         "\x1b[5;10H\x1b[1;31mat 5,10\x1b[0m\r\n";

struct LeanCase {
    const char* name;
    LineKind line;
    bool avatar;
    bool utf8;
    uint16_t baud = 38400; // below 38400 the output is paced at it
};

class LeanE2e : public ::testing::TestWithParam<LeanCase> {};

TEST_P(LeanE2e, CallerSeesTheOperatorsScreen) {
    const LeanCase& k = GetParam();
    E2eBbs b(40, kArt);
    DoorProcess d;
    b.setup(d, k.line, k.avatar, k.baud);
    d.env["QRIX_OUTPUT"] = "lean";
    if (k.utf8) d.env["QRIX_CHARSET"] = "utf8";
    ASSERT_TRUE(d.start());
    VtermScreen vt;
    AvatarScreen avt;
    VtermScreen local;
    std::string all;
    auto pump = [&] {
        std::string c, o;
        // A paced line may pause between slices, and once for a caller who
        // goes on typing: quiet for longer than that means done.
        d.read_both(c, o, k.baud < 38400 ? 1000 : 300);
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

INSTANTIATE_TEST_SUITE_P(
    Lines, LeanE2e,
    ::testing::Values(LeanCase{"AnsiPty", LineKind::kDevice, false, false},
                      LeanCase{"AvatarPty", LineKind::kDevice, true, false},
                      LeanCase{"AnsiSocket", LineKind::kSocket, false, false},
                      LeanCase{"AvatarSocket", LineKind::kSocket, true, false},
                      LeanCase{"Utf8Pty", LineKind::kDevice, false, true},
                      // Paced from the drop file's speed (a pty
                      // cannot say what it holds), and by what
                      // a socket says it holds.
                      LeanCase{"AnsiPty9600", LineKind::kDevice, false, false, 9600},
                      LeanCase{"AvatarSocket9600", LineKind::kSocket, true, false, 9600}),
    [](const ::testing::TestParamInfo<LeanCase>& p) { return p.param.name; });

// Which cells of lines 1-24 show the terminal's own default colours: the
// background of every cell, the foreground of a character.
std::string DefaultMap(const VtermScreen& vt) {
    std::string m;
    for (int y = 0; y < 24; y++) {
        for (int x = 0; x < 80; x++) {
            const uint8_t ch = vt.cell(x, y).ch;
            const bool fg = ch != ' ' && vt.default_fg(x, y), bg = vt.default_bg(x, y);
            m += fg && bg ? 'B' : fg ? 'f' : bg ? 'b' : '.';
        }
        m += '\n';
    }
    return m;
}

// A start screen that leaves the terminal's default colours behind (reset
// codes, an erase in them): wherever the exact output draws black over
// them, the lean caller gets black too, and nowhere else.
TEST(LeanE2eColours, DefaultColoursOnlyWhereTheExactOutputLeavesThem) {
    const std::string art = "\x1b[0m\x1b[2J\x1b[H\x1b[1;33;44m start screen \x1b[0m\x1b[K\r\n" +
                            std::string(20, '\xB0') + "\x1b[0m\r\n\x1b[12;1Hplain text\r\n";
    const char* keys[] = {"2", " ", "6", "22", "O", "E", "q", "G"};
    std::vector<std::string> maps[2];
    for (int lean = 0; lean < 2; lean++) {
        E2eBbs b(40, art);
        DoorProcess d;
        b.setup(d, LineKind::kDevice, false);
        d.env["QRIX_OUTPUT"] = lean ? "lean" : "exact";
        ASSERT_TRUE(d.start());
        VtermScreen vt;
        auto pump = [&] {
            std::string c, o;
            d.read_both(c, o);
            vt.feed(c);
            maps[lean].push_back(DefaultMap(vt));
        };
        pump();
        for (const char* key : keys) {
            d.send(key);
            pump();
        }
        d.send("Q");
        EXPECT_EQ(d.wait(5000), 0);
    }
    ASSERT_EQ(maps[1].size(), maps[0].size());
    for (size_t i = 0; i < maps[0].size(); i++)
        EXPECT_EQ(maps[1][i], maps[0][i]) << "after " << i << " keys ('.' the door's colours, "
                                          << "'b' the default background, 'f' foreground)";
}

} // namespace
