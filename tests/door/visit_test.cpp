// A visit's state: whatever one visit leaves in the modules is gone after
// ResetVisit, which the main flow calls as a visit starts and the tests'
// door around each test.
#include <gtest/gtest.h>

#include <cstring>

#include "ansi/player.h"
#include "comm/input.h"
#include "comm/output.h"
#include "comm/linemode.h"
#include "comm/probe.h"
#include "door/globals.h"
#include "platform/keys.h"
#include "tests/support/door_env.h"

namespace {

TEST(Visit, ResetVisitForgetsWhatAVisitLeft) {
    DoorEnv env(true, 0);
    LineSettings s;
    s.charset = Charset::kAuto;
    s.output = OutputMode::kLean;
    SetLineSettings(s);
    // A visit that leaves something in every module: another area, an
    // AVATAR caller, the probe unanswered,
    // the lean model on, a sequence half read when the line went, and the
    // start screen's interpreter inside a sequence on its fifth line.
    Area = 7;
    LineProbe(0);
    ASSERT_STREQ(LineCharsetNote(), "CP437 (no answer)");
    env.line.sent.clear();
    LineScreenBegins();
    position(5, 5);
    ASSERT_EQ(env.line.sent, "") << "the lean sink holds the move";
    env.con.esc_when_empty = false;
    env.line.queue("\x1b[");
    // Waiting with nothing to read, the line goes.
    env.line.on_idle = [&] { env.line.carrier = false; };
    ASSERT_EQ(Input(), kKeyQuit);
    for (int i = 0; i < 4; i++)
        Ans('\n');
    Ans(0x1B);
    Ans('[');
    ASSERT_EQ(GetAnsState().LIG, 5);
    AVT_MODE = 2;

    ResetVisit();

    EXPECT_EQ(PORT, -1);
    EXPECT_EQ(AVT_MODE, 1);
    EXPECT_EQ(Area, 1);
    EXPECT_STREQ(LineCharsetNote(), "");
    // The lean sink holds nothing back any more: a code goes out as it is.
    PORT = 0;
    AVT_MODE = 0;
    env.line.sent.clear();
    position(5, 5);
    EXPECT_EQ(env.line.sent, "\x1b[5;5H");
    PORT = -1;
    AVT_MODE = 1;
    const AnsState play = GetAnsState();
    EXPECT_EQ(play.LIG, 1);
    EXPECT_EQ(play.E, 0);
    EXPECT_EQ(play.SQC[0], 0);
    // The settings are the run's and stay.
    EXPECT_EQ(CurrentLineSettings().charset, Charset::kAuto);
    EXPECT_EQ(CurrentLineSettings().output, OutputMode::kLean);
    // The next visit's "5~" is two keys of their own, not the end of the
    // last visit's sequence (PgUp).
    PORT = 0;
    AVT_MODE = 0;
    env.line.carrier = true;
    env.line.queue("5~");
    EXPECT_EQ(Input(), '5');
    EXPECT_EQ(Input(), '~');
    SetLineSettings(LineSettings{});
}

} // namespace
