// The lean encoder against independent caller screens: over long random
// visits (single keys and bursts typed ahead) the caller's screen equals
// the operator's at every wait for a key, in ANSI, AVATAR and UTF-8, and
// the cursor stands where the exact output leaves it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ansi/player.h"
#include "comm/lean.h"
#include "comm/linemode.h"
#include "comm/output.h"
#include "door/globals.h"
#include "platform/console.h"
#include "tests/browse/line_terminal.h"
#include "tests/e2e/e2e_common.h"
#include "tests/support/door_env.h"
#include "tests/support/records.h"
#include "tests/support/text.h"

namespace {

// A visit as the caller types it: each step is the keys that arrive
// together (one key, or a burst typed ahead).
std::vector<std::string> RandomVisit(std::mt19937& rng, int steps) {
    // Down, Up, PgDn, PgUp, Home, End, Space, Enter, E, q, an ignored key.
    static const char kKeys[] = "2222228888866449GO     \r\rEEqx";
    std::uniform_int_distribution<size_t> pick(0, sizeof kKeys - 2);
    std::uniform_int_distribution<int> roll(0, 99), burst(2, 10);
    std::vector<std::string> v;
    for (int i = 0; i < steps; i++) {
        const int n = roll(rng) < 15 ? burst(rng) : 1;
        std::string s;
        for (int k = 0; k < n; k++) s += kKeys[pick(rng)];
        v.push_back(s);
    }
    return v;
}

// Each step's keys are given once the door waits for a key with none
// waiting; at that moment (the lean difference just sent) `at_wait` looks
// at both screens. Carrier drops when the visit is over.
class VisitLine : public TerminalLine {
  public:
    using TerminalLine::TerminalLine;
    std::vector<std::string> steps;
    size_t next = 0;
    std::function<void(size_t)> at_wait;  // the number of steps taken so far

    void Idle(int, int) override {
        idles++;
        if (!rx.empty()) return;
        if (at_wait) at_wait(next);
        if (next < steps.size())
            queue(steps[next++]);
        else
            carrier = false;
    }
};

const std::string kArt =
    "\x1b[2J\x1b[1;33;44m\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB\x1b[0m \xB0\xB1\xB2\xDB\r\n"
    "\x1b[20;40H\x1b[35mstart screen \x82\x1b[0m\r\n"
    "\x1b[24;1H\x1b[44m            \x1b[0m";

// A DIZ-like description: a title, a rule, some lines of words, with PC
// letters; sometimes longer than a pane row.
std::string RandomDesc(std::mt19937& rng, int i) {
    static const char* kWords[] = {"util", "fast", "caf\x82", "\x8E" "ltere", "DOS", "v1.2",
                                   "shareware", "freeware", "ZIP", "BBS", "doors", "(C)",
                                   "na\x8B" "ve", "\x9A" "ber", "graphics", "\xB0\xB1\xB2"};
    std::uniform_int_distribution<int> nl(0, 12), nw(1, 14), w(0, 15);
    std::string d = "File number " + std::to_string(i) + " - " + kWords[w(rng)] + "\r\n";
    d += std::string(20 + w(rng), '\xC4') + "\r\n";
    for (int l = nl(rng); l > 0; l--) {
        for (int k = nw(rng); k > 0; k--) d += std::string(kWords[w(rng)]) + " ";
        d += "\r\n";
    }
    return d;
}

struct Visit {
    DoorEnv env;
    VisitLine line;
    Browse b;
    std::vector<std::pair<int, int>> cursors;  // the caller's cursor at each wait
    std::string failure;

    Visit(Term t, int avatar, unsigned seed, int files) : env(true, avatar), line(t) {
        SetFossil(&line);
        env.con.esc_when_empty = false;
        line.hang_up_when_done = false;
        std::mt19937 rng(seed);
        b.basepath = env.dir;
        b.MakeFiles(files);
        std::string desc;
        std::uniform_int_distribution<int> roll(0, 9);
        for (int i = 0; i < files; i++) {
            if (roll(rng) == 0) {
                b.files[i].DescPtr = -1;
            } else {
                b.files[i].DescPtr = static_cast<int32_t>(desc.size());
                desc += RandomDesc(rng, i);
            }
            if (roll(rng) < 2) b.files[i].Free = 4;
        }
        b.SetName(3, "\x8E\x99\x9A.ZIP");
        b.WriteDesc(desc);
        b.AddTag("OTHER.ZIP", 9, 1);  // a tag of another area: E works at once
    }

    // The start screen, then browsing as the main flow runs it until the
    // visit is over; `check`: compare the screens at every wait.
    void Run(const std::vector<std::string>& steps, bool check) {
        line.steps = steps;
        line.at_wait = [this, check](size_t step) {
            cursors.emplace_back(line.cursor_x(), line.cursor_y());
            if (!check || !failure.empty()) return;
            std::string d = DiffRows(line, OpScreen{env.scr()}, 1, 24);
            if (d.empty()) return;
            failure = "after step " + std::to_string(step) + " (keys:";
            for (size_t i = 0; i < step; i++) failure += " '" + Visible(line.steps[i]) + "'";
            failure += ")\n" + d;
        };
        rec::WriteFile(env.path("tag.ans"), kArt);
        cls();
        Ansi(env.path("tag.ans").c_str());
        LeanBegin();
        while (line.carrier) {
            while (b.FileList() == SelectionEnd::EditTags) b.TagList();
        }
        LeanEnd();
    }
};

struct Mode {
    const char* name;
    Term term;
    int avatar;
    Charset cs;
};

class LeanProperty : public ::testing::TestWithParam<Mode> {};

TEST_P(LeanProperty, CallerSeesTheOperatorsScreenAtEveryWait) {
    const Mode m = GetParam();
    for (unsigned seed = 1; seed <= 6; seed++) {
        std::mt19937 rng(seed * 7919u);
        const std::vector<std::string> steps = RandomVisit(rng, 300);
        std::vector<std::pair<int, int>> exact;
        {
            LineModeGuard g(m.cs, OutputMode::kExact);
            Visit v(m.term, m.avatar, seed, 40 + 20 * static_cast<int>(seed));
            v.Run(steps, false);
            exact = v.cursors;
        }
        LineModeGuard g(m.cs, OutputMode::kLean);
        Visit v(m.term, m.avatar, seed, 40 + 20 * static_cast<int>(seed));
        v.Run(steps, true);
        ASSERT_EQ(v.failure, "") << "seed " << seed;
        ASSERT_EQ(v.cursors.size(), exact.size()) << "seed " << seed;
        for (size_t i = 0; i < exact.size(); i++)
            ASSERT_EQ(v.cursors[i], exact[i]) << "seed " << seed << ", cursor after step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LeanProperty,
                         ::testing::Values(Mode{"Ansi", Term::kCp437, 0, Charset::kCp437},
                                           Mode{"Avatar", Term::kAvatar, 1, Charset::kCp437},
                                           Mode{"AnsiUtf8", Term::kUtf8, 0, Charset::kUtf8}),
                         [](const ::testing::TestParamInfo<Mode>& p) { return p.param.name; });

// Bytes the caller got for each wait (what the steps before it changed).
std::vector<size_t> BytesPerWait(Visit& v, const std::vector<std::string>& steps) {
    std::vector<size_t> at;
    v.line.steps = steps;
    v.line.at_wait = [&](size_t) { at.push_back(v.line.sent.size()); };
    LeanBegin();
    while (v.line.carrier) {
        while (v.b.FileList() == SelectionEnd::EditTags) v.b.TagList();
    }
    LeanEnd();
    std::vector<size_t> per;
    for (size_t i = 1; i < at.size(); i++) per.push_back(at[i] - at[i - 1]);
    return per;
}

class LeanBurst : public ::testing::TestWithParam<int> {};

TEST_P(LeanBurst, TenDownsTypedAheadCostOneDifference) {
    LineModeGuard g(Charset::kCp437, OutputMode::kLean);
    Visit one(GetParam() ? Term::kAvatar : Term::kCp437, GetParam(), 3, 60);
    const std::vector<size_t> single = BytesPerWait(one, {"2", "2"});
    Visit ten(GetParam() ? Term::kAvatar : Term::kCp437, GetParam(), 3, 60);
    const std::vector<size_t> burst = BytesPerWait(ten, {"2222222222"});
    ASSERT_EQ(single.size(), 2u);
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_EQ(DiffRows(ten.line, OpScreen{ten.env.scr()}, 1, 24), "");
    // Ten moves typed at once: one wait, and far less than ten moves' bytes.
    EXPECT_LT(burst[0], 3 * single[1]) << burst[0] << " against one move of " << single[1];
}

TEST_P(LeanBurst, AKeyThatChangesNothingSendsNothing) {
    LineModeGuard g(Charset::kCp437, OutputMode::kLean);
    Visit v(GetParam() ? Term::kAvatar : Term::kCp437, GetParam(), 4, 30);
    // Up on the first entry, an ignored key, Home where the bar already is.
    const std::vector<size_t> per = BytesPerWait(v, {"8", "x", "G"});
    ASSERT_EQ(per.size(), 3u);
    EXPECT_EQ(per[0], 0u);
    EXPECT_EQ(per[1], 0u);
    EXPECT_EQ(per[2], 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, LeanBurst, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param ? "Avatar" : "Ansi");
                         });

TEST(Lean, OffInLocalModeAndByDefault) {
    {
        DoorEnv env(true, 0);
        LeanBegin();
        EXPECT_FALSE(LeanActive());
    }
    LineModeGuard g(Charset::kCp437, OutputMode::kLean);
    DoorEnv env(false, 0);
    LeanBegin();
    EXPECT_FALSE(LeanActive());
}

TEST(Lean, OutputIsExactAgainAfterBrowsing) {
    LineModeGuard g(Charset::kCp437, OutputMode::kLean);
    DoorEnv env(true, 0);
    LeanBegin();
    ASSERT_TRUE(LeanActive());
    position(5, 5);
    EXPECT_EQ(env.line.sent, "");
    LeanEnd();
    EXPECT_FALSE(LeanActive());
    env.line.sent.clear();
    cls();
    EXPECT_EQ(env.line.sent, "\x1b[2J");
}

}  // namespace
