// The real door and the caller's terminal keys: each escape sequence, sent
// whole and cut at every byte with a pause between the pieces, moves the
// bar as the key it stands for (the single byte of the remote map for that
// key), or not at all when the door has no use for the key.
#include "tests/e2e/e2e_common.h"

#include <unistd.h>

namespace {

struct KeyCase {
    const char* name;
    const char* bytes;
    const char* same_as; // the remote map's byte for the same key; "" for none
};

const KeyCase kKeys[] = {
    {"CsiUp", "\x1b[A", "8"},      {"CsiDown", "\x1b[B", "2"},     {"CsiRight", "\x1b[C", "6"},
    {"CsiLeft", "\x1b[D", "4"},    {"Ss3Up", "\x1bOA", "8"},       {"Ss3Down", "\x1bOB", "2"},
    {"Ss3Right", "\x1bOC", "6"},   {"Ss3Left", "\x1bOD", "4"},     {"CsiH", "\x1b[H", "G"},
    {"Csi1Tilde", "\x1b[1~", "G"}, {"Ss3H", "\x1bOH", "G"},        {"CsiF", "\x1b[F", "O"},
    {"Csi4Tilde", "\x1b[4~", "O"}, {"CsiK", "\x1b[K", "O"},        {"Ss3F", "\x1bOF", "O"},
    {"Csi5Tilde", "\x1b[5~", "4"}, {"CsiV", "\x1b[V", "4"},        {"Csi6Tilde", "\x1b[6~", "6"},
    {"CsiU", "\x1b[U", "6"},       {"Insert", "\x1b[2~", ""},      {"InsertAnsi", "\x1b[@", ""},
    {"Delete", "\x1b[3~", ""},     {"F1", "\x1bOP", ""},           {"F5", "\x1b[15~", ""},
    {"CtrlUp", "\x1b[1;5A", ""},   {"ShiftHome", "\x1b[1;2H", ""},
};

void PrintTo(const KeyCase& k, std::ostream* os) {
    *os << k.name;
}

class Keys : public testing::TestWithParam<KeyCase> {
  protected:
    void SetUp() override {
        b.setup(d, LineKind::kDevice, false);
        ASSERT_TRUE(d.start());
        scr.feed(d.read_caller(300, 8000));
        ASSERT_EQ(BarName(scr), "FILE0001.ZIP") << scr.row_text(3);
    }
    // Sends the pieces with a pause between them; the bar's file after.
    std::string Send(std::initializer_list<std::string> pieces, int pause_ms = 60) {
        bool first = true;
        for (const std::string& p : pieces) {
            if (!first) usleep(static_cast<useconds_t>(pause_ms) * 1000);
            first = false;
            d.send(p);
        }
        scr.feed(d.read_caller(150, 5000));
        return BarName(scr);
    }
    // The bar in the middle of the list, where every key moves it.
    std::string Start() { return Send({"G6222"}); }

    E2eBbs b{60};
    DoorProcess d;
    VtermScreen scr;
};

TEST_P(Keys, SequenceWholeAndCutAtEveryByte) {
    const KeyCase& k = GetParam();
    const std::string start = Start();
    ASSERT_NE(start, "");
    const std::string want = k.same_as[0] ? Send({k.same_as}) : start;
    ASSERT_NE(want, "");
    if (k.same_as[0]) {
        ASSERT_NE(want, start) << "the key does not move the bar here";
    }
    const std::string seq = k.bytes;
    for (size_t cut = 0; cut < seq.size(); cut++) {
        ASSERT_EQ(Start(), start);
        std::string got = cut == 0 ? Send({seq}) : Send({seq.substr(0, cut), seq.substr(cut)});
        EXPECT_EQ(got, want) << k.name << " cut at " << cut;
    }
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
}

INSTANTIATE_TEST_SUITE_P(Caller, Keys, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<KeyCase>& i) { return i.param.name; });

TEST(KeysWait, ASequenceCutByALongPauseIsGivenUp) {
    E2eBbs b(60);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(d.start());
    VtermScreen scr;
    scr.feed(d.read_caller(300, 8000));
    auto send = [&](const std::string& s) {
        d.send(s);
        scr.feed(d.read_caller(150, 5000));
        return BarName(scr);
    };
    const std::string start = send("G6222");
    const std::string end = send("O");
    const std::string pgup = (send("G6222"), send("4"));
    ASSERT_NE(start, end);
    ASSERT_NE(start, pgup);
    // Within the wait the cut sequence is End; after it, its tail is the
    // keys its bytes are by themselves ("4" PgUp, "~" nothing).
    ASSERT_EQ(send("G6222"), start);
    d.send("\x1b[");
    usleep(150 * 1000);
    EXPECT_EQ(send("4~"), end);
    ASSERT_EQ(send("G6222"), start);
    d.send("\x1b[");
    usleep(1500 * 1000);
    EXPECT_EQ(send("4~"), pgup);
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
}

} // namespace
