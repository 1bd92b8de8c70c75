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
        {"\x1b[A", 72},
        {"\x1b[B", 80},
        {"\x1b[C", 81},
        {"\x1b[D", 73},
        {"8", 72},
        {"2", 80},
        {"4", 73},
        {"6", 81},
        {"q", 255},
        {"Q", 255},
        {"E", 69},
        {"e", 101},
        {"\r", 13},
        {" ", 32},
        {"5", 53},
        {"a", 97},
        {"H", 72},
        {"P", 80},
        {"I", 73},
        {"G", 71},
        {"O", 79},
        {"\xE9", -23},
        {std::string(1, '\0'), 0},
        {"\xFF", -1},
        {"[[\x1b"
         "b",
         98},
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
        {{27}, 255}, {{kExtended | 72}, 72}, {{kExtended | 79}, 79}, {{'Q'}, 81}, {{'q'}, 113},
        {{'A'}, 65}, {{0xE9}, -23},          {{kExtended | 59}, 59}, {{13}, 13},
    };
    for (const auto& c : cases) {
        DoorEnv env(false);
        for (int k : c.keys)
            env.con.push(k);
        EXPECT_EQ(Input(), c.key);
    }
}

TEST(Input, LoneEscFromCallerKeepsWaiting) {
    DoorEnv env(true);
    env.con.esc_when_empty = false;
    env.line.queue("\x1b");
    env.line.carrier_drop_after_status = 3; // ends the wait after a few passes
    EXPECT_EQ(Input(), 255);
    EXPECT_TRUE(env.line.rx.empty());
    EXPECT_GE(env.line.idles, 1); // the passes slept instead of spinning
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

namespace {

// The caller's escape sequences, each the key it gives (kDropped: none).
struct SeqCase {
    const char* bytes;
    int key;
};
const SeqCase kSequences[] = {
    {"\x1b[A", 72},           {"\x1b[B", 80},
    {"\x1b[C", 81},           {"\x1b[D", 73},
    {"\x1bOA", 72},           {"\x1bOB", 80},
    {"\x1bOC", 81},           {"\x1bOD", 73},
    {"\x1b[H", 71},           {"\x1b[1~", 71},
    {"\x1bOH", 71},           {"\x1b[F", 79},
    {"\x1b[4~", 79},          {"\x1b[K", 79},
    {"\x1bOF", 79},           {"\x1b[5~", 73},
    {"\x1b[V", 73},           {"\x1b[6~", 81},
    {"\x1b[U", 81},           {"\x1b[2~", kDropped},
    {"\x1b[@", kDropped},     {"\x1b[3~", kDropped},
    {"\x1bOP", kDropped},     {"\x1b[11~", kDropped},
    {"\x1b[1;5A", kDropped},  {"\x1b[1;2H", kDropped},
    {"\x1b[24;3~", kDropped}, {"\x1b[123456789A", kDropped},
    {"\x1b[ A", kDropped},
};

// Every key the decoder gives for `bytes` fed in pieces cut at `cut`.
std::vector<int> Decode(std::string_view bytes, size_t cut) {
    RemoteKeys dec;
    std::vector<int> keys;
    for (std::string_view part : {bytes.substr(0, cut), bytes.substr(cut)})
        for (unsigned char c : part) {
            int k = dec.Feed(c);
            if (k != kDropped) keys.push_back(k);
        }
    EXPECT_FALSE(dec.Pending()) << testing::PrintToString(std::string(bytes));
    return keys;
}

} // namespace

TEST(Input, EscapeSequencesAreDecodedWholeWhereverTheyAreCut) {
    for (const SeqCase& c : kSequences) {
        const std::string_view b(c.bytes);
        const std::vector<int> want =
            c.key == kDropped ? std::vector<int>{} : std::vector<int>{c.key};
        for (size_t cut = 0; cut <= b.size(); cut++)
            EXPECT_EQ(Decode(b, cut), want)
                << "bytes " << testing::PrintToString(std::string(b)) << " cut at " << cut;
    }
}

TEST(Input, EscapeSequencesThroughTheKeyLoop) {
    for (const SeqCase& c : kSequences) {
        DoorEnv env(true);
        env.con.esc_when_empty = false;
        // The key of the sequence, or the E after it when it gives none.
        env.line.queue(std::string(c.bytes) + "E");
        EXPECT_EQ(Input(), c.key == kDropped ? 'E' : c.key)
            << "bytes: " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(Input, BytesAroundSequencesKeepTheirMeaning) {
    struct Case {
        std::string bytes;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"\x1b\x1b[A", {72}}, // a lone ESC, then a sequence
        {"\x1bx", {'x'}},     // ESC and a letter: the letter
        {"\x1b[\r", {13}},    // a sequence broken by a control byte
        {"\x1bO\r", {13}},
        {"A\x1b[BC", {72, 80, 81}}, // the remote map's letters outside sequences
        {"[8", {72}},
        {"\x1b[5~q", {73, 255}},
    };
    for (const Case& c : cases) {
        RemoteKeys dec;
        std::vector<int> keys;
        for (unsigned char b : c.bytes) {
            int k = dec.Feed(b);
            if (k != kDropped) keys.push_back(k);
        }
        EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes);
    }
}
