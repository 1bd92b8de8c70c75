// Key input: the remote byte map, local keys, carrier and stop signals.
#include <gtest/gtest.h>

#include "comm/input.h"
#include "platform/stop.h"
#include "tests/support/door_env.h"

TEST(Input, RemoteBytes) {
    struct Case {
        std::string bytes;
        int key;
    };
    const Case cases[] = {
        {"\x1b[A", 72}, {"\x1b[B", 80}, {"\x1b[C", 81}, {"\x1b[D", 73}, {"8", 72}, {"2", 80},
        {"4", 73},      {"6", 81},      {"q", 255},     {"Q", 255},     {"E", 69}, {"e", 101},
        {"\r", 13},     {" ", 32},      {"5", 53},      {"a", 97},      {"H", 72}, {"P", 80},
        {"I", 73},      {"G", 71},      {"O", 79},      {"\xE9", -23},  {std::string(1, '\0'), 0},
        {"\xFF", -1},   {"[[\x1b" "b", 98},
    };
    for (const auto& c : cases) {
        DoorEnv env(true);
        env.con.esc_when_empty = false;
        env.line.queue(c.bytes);
        EXPECT_EQ(Input(), c.key) << "bytes: " << testing::PrintToString(c.bytes);
    }
}

TEST(Input, LocalKeys) {
    struct Case {
        std::vector<int> keys;
        int key;
    };
    const Case cases[] = {
        {{27}, 255},      {{kExtended | 72}, 72}, {{kExtended | 79}, 79}, {{'Q'}, 81},
        {{'q'}, 113},     {{'A'}, 65},            {{0xE9}, -23},          {{kExtended | 59}, 59},
        {{13}, 13},
    };
    for (const auto& c : cases) {
        DoorEnv env(false);
        for (int k : c.keys) env.con.push(k);
        EXPECT_EQ(Input(), c.key);
    }
}

TEST(Input, LoneEscFromCallerKeepsWaiting) {
    DoorEnv env(true);
    env.con.esc_when_empty = false;
    env.line.queue("\x1b");
    env.line.carrier_drop_after_status = 3;  // ends the wait after a few passes
    EXPECT_EQ(Input(), 255);
    EXPECT_TRUE(env.line.rx.empty());
    EXPECT_GE(env.line.idles, 1);  // the passes slept instead of spinning
}

TEST(Input, CarrierWinsOverWaitingBytes) {
    DoorEnv env(true);
    env.line.queue("EEE");
    env.line.carrier = false;
    EXPECT_EQ(Input(), 255);
    EXPECT_EQ(env.line.rx.size(), 3u);
}

TEST(Input, LocalKeyServedBeforeCaller) {
    DoorEnv env(true);
    env.con.esc_when_empty = false;
    env.line.queue("E");
    env.con.push('x');
    EXPECT_EQ(Input(), 'x');
    EXPECT_EQ(Input(), 'E');
}

TEST(Input, StopSignalReadsAsQuit) {
    DoorEnv env(false);
    env.con.esc_when_empty = false;
    env.con.push('a');
    RequestStop();
    EXPECT_EQ(Input(), 255);
}

TEST(Input, LocalModeIgnoresLine) {
    DoorEnv env(false);
    env.line.queue("E");
    env.con.push('z');
    EXPECT_EQ(Input(), 'z');
    EXPECT_TRUE(env.line.calls.empty());
}
