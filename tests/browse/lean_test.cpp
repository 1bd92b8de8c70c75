// The lean encoder on its own: ten keys typed ahead cost one difference, a
// key that changes nothing sends nothing, and the exact output comes back
// after browsing. Long random sessions in every line mode, bursts typed
// ahead among them, are the mirror sessions (tests/door/mirror_session_test).
#include <gtest/gtest.h>

#include <functional>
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
    LineScreenBegins();
    while (v.line.carrier) {
        while (v.b.FileList() == SelectionEnd::EditTags)
            v.b.TagList();
    }
    LineScreenEnds();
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

TEST(Lean, OffByDefault) {
    DoorEnv env(true, 0);
    LineScreenBegins();
    position(5, 5);
    EXPECT_EQ(env.line.sent, "\x1b[5;5H");
    LineWaiting();
    LineScreenEnds();
    EXPECT_EQ(env.line.sent, "\x1b[5;5H");
}

TEST(Lean, OutputIsExactAgainAfterBrowsing) {
    LineModeGuard g(Charset::kCp437, OutputMode::kLean);
    DoorEnv env(true, 0);
    LineScreenBegins();
    position(5, 5);
    EXPECT_EQ(env.line.sent, "");
    LineScreenEnds();
    EXPECT_EQ(env.line.sent, "\x1b[5;5H");
    env.line.sent.clear();
    cls();
    EXPECT_EQ(env.line.sent, "\x1b[2J");
}

// The encoder alone: the bytes it chooses for a pair of screens.
struct FrameCase {
    const char* what;
    bool avatar;
    std::function<void(Screen&)> change; // from a blank screen in light grey on black
    std::string bytes;
};

const FrameCase kFrames[] = {
    {"UnchangedScreenGivesNothing", false, [](Screen&) {}, ""},
    {"UnchangedAvatarScreenGivesNothing", true, [](Screen&) {}, ""},
    {"BlankRunToTheRowsEndIsOneErase", false,
     [](Screen& s) {
         for (int x = 9; x < 80; x++)
             s.at(x, 4) = Cell{' ', 0x10};
     },
     "\x1b[5;10H\x1b[0;30;44m\x1b[K"},
    {"FourEqualCharactersAreOneRepeat", true,
     [](Screen& s) {
         for (int x = 20; x < 24; x++)
             s.at(x, 2) = Cell{'#', 0x0E};
     },
     std::string("\x16\x08\x03\x15\x16\x01\x0E\x19#\x04")},
    {"ThreeEqualCharactersAreSentAsThey", true,
     [](Screen& s) {
         for (int x = 20; x < 23; x++)
             s.at(x, 2) = Cell{'#', 0x0E};
     },
     std::string("\x16\x08\x03\x15\x16\x01\x0E###")},
    {"ACellNextToTheCursorIsReachedByAShortMove", false,
     [](Screen& s) {
         s.at(0, 0) = Cell{'A', 0x07};
         s.at(3, 0) = Cell{'B', 0x07};
     },
     "\x1b[H\x1b[0;37;40mA  B"},
    {"TheNextRowIsALineFeedAndABackspaceAway", false,
     [](Screen& s) {
         s.at(4, 2) = Cell{'A', 0x07};
         s.at(4, 3) = Cell{'B', 0x07};
     },
     "\x1b[3;5H\x1b[0;37;40mA\n\bB"},
    {"TheStartOfTheNextRowIsALineFeedAndACarriageReturnAway", false,
     [](Screen& s) {
         s.at(4, 2) = Cell{'A', 0x07};
         s.at(0, 3) = Cell{'B', 0x07};
     },
     "\x1b[3;5H\x1b[0;37;40mA\n\rB"},
    {"AvatarRowsBelowAreLineFeedsAway", true,
     [](Screen& s) {
         s.at(9, 2) = Cell{'X', 0x0E};
         s.at(9, 4) = Cell{'Y', 0x0E};
     },
     std::string("\x16\x08\x03\x0A\x16\x01\x0EX\n\n\bY")},
    {"AvatarACellToTheRightIsOneCodeAway", true,
     [](Screen& s) {
         s.at(9, 2) = Cell{'X', 0x0E};
         s.at(11, 3) = Cell{'Y', 0x0E};
     },
     std::string("\x16\x08\x03\x0A\x16\x01\x0EX\n\x16\x06Y")},
};

class LeanFrames : public ::testing::TestWithParam<int> {};

TEST_P(LeanFrames, BytesChosenForAPairOfScreens) {
    const FrameCase& c = kFrames[GetParam()];
    Screen before;
    before.attr = 7;
    before.clear();
    Screen after = before;
    c.change(after);
    const LeanScreen last = LeanScreenOf(before);
    LeanScreen now;
    const std::string got = LeanFrame(last, after, LeanTarget{}, LeanCodes{c.avatar, false}, &now);
    EXPECT_EQ(Hex(got), Hex(c.bytes));
    // Once sent, the same screen again costs nothing.
    EXPECT_EQ(LeanFrame(now, after, LeanTarget{}, LeanCodes{c.avatar, false}, nullptr), "");
}

INSTANTIATE_TEST_SUITE_P(Pairs, LeanFrames,
                         ::testing::Range(0, static_cast<int>(std::size(kFrames))),
                         [](const auto& p) { return std::string(kFrames[p.param].what); });

} // namespace
