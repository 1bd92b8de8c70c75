// The lean encoder on its own: ten keys typed ahead cost one difference, a
// key that changes nothing sends nothing, and the exact output comes back
// after browsing. Long random sessions in every line mode, bursts typed
// ahead among them, are the mirror sessions (tests/door/mirror_session_test).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// Each step's keys are given once the door waits for a key with none
// waiting; at that moment (the lean difference just sent) `at_wait` runs.
// Carrier drops when the visit is over.
class VisitLine : public TerminalLine {
  public:
    using TerminalLine::TerminalLine;
    std::vector<std::string> steps;
    size_t next = 0;
    std::function<void(size_t)> at_wait; // the number of steps taken so far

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

struct Visit {
    DoorEnv env;
    VisitLine line;
    Browse b;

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
                desc += rec::RandomDesc(rng, i);
            }
            if (roll(rng) < 2) b.files[i].Free = 4;
        }
        b.SetName(3, "\x8E\x99\x9A.ZIP");
        b.WriteDesc(desc);
        b.AddTag("OTHER.ZIP", 9, 1); // a tag of another area: E works at once
    }
};

// Bytes the caller got for each wait (what the steps before it changed).
std::vector<size_t> BytesPerWait(Visit& v, const std::vector<std::string>& steps) {
    std::vector<size_t> at;
    v.line.steps = steps;
    v.line.at_wait = [&](size_t) { at.push_back(v.line.sent.size()); };
    LeanBegin();
    while (v.line.carrier) {
        while (v.b.FileList() == SelectionEnd::EditTags)
            v.b.TagList();
    }
    LeanEnd();
    std::vector<size_t> per;
    for (size_t i = 1; i < at.size(); i++)
        per.push_back(at[i] - at[i - 1]);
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

} // namespace
