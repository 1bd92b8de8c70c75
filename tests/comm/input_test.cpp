// Key input: the remote byte map, local keys, carrier and stop signals.
#include <gtest/gtest.h>

#include "comm/input.h"
#include "platform/stop.h"
#include "platform/keys.h"
#include "tests/support/door_env.h"

TEST(Input, RemoteBytes) {
    struct Case {
        std::string bytes;
        int key;
    };
    const Case cases[] = {
        {"\x1b[A", kKeyUp},
        {"\x1b[B", kKeyDown},
        {"\x1b[C", kKeyPgDn},
        {"\x1b[D", kKeyPgUp},
        {"8", kKeyUp},
        {"2", kKeyDown},
        {"4", kKeyPgUp},
        {"6", kKeyPgDn},
        {"q", kKeyQuit},
        {"Q", kKeyQuit},
        {"E", kKeyE},
        {"e", kKeyLowerE},
        {"\r", kKeyEnter},
        {" ", kKeySpace},
        {"5", 53},
        {"a", 97},
        {"H", kKeyUp},
        {"P", kKeyDown},
        {"I", kKeyPgUp},
        {"G", kKeyHome},
        {"O", kKeyEnd},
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
        {{kKeyEsc}, kKeyQuit},
        {{kExtended | kKeyUp}, 72},
        {{kExtended | kKeyEnd}, 79},
        {{'Q'}, kKeyPgDn},
        {{'q'}, 113},
        {{'A'}, 65},
        {{0xE9}, -23},
        {{kExtended | kKeyF1}, 59},
        {{kKeyEnter}, kKeyEnter},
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
    EXPECT_EQ(Input(), kKeyQuit);
    EXPECT_TRUE(env.line.rx.empty());
    EXPECT_GE(env.line.idles, 1); // the passes slept instead of spinning
}

TEST(Input, CarrierWinsOverWaitingBytes) {
    DoorEnv env(true);
    env.line.queue("EEE");
    env.line.carrier = false;
    EXPECT_EQ(Input(), kKeyQuit);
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
    EXPECT_EQ(Input(), kKeyQuit);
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
    {"\x1b[A", kKeyUp},       {"\x1b[B", kKeyDown},
    {"\x1b[C", kKeyPgDn},     {"\x1b[D", kKeyPgUp},
    {"\x1bOA", kKeyUp},       {"\x1bOB", kKeyDown},
    {"\x1bOC", kKeyPgDn},     {"\x1bOD", kKeyPgUp},
    {"\x1b[H", kKeyHome},     {"\x1b[1~", kKeyHome},
    {"\x1bOH", kKeyHome},     {"\x1b[F", kKeyEnd},
    {"\x1b[4~", kKeyEnd},     {"\x1b[K", kKeyEnd},
    {"\x1bOF", kKeyEnd},      {"\x1b[5~", kKeyPgUp},
    {"\x1b[V", kKeyPgUp},     {"\x1b[6~", kKeyPgDn},
    {"\x1b[U", kKeyPgDn},     {"\x1b[2~", kDropped},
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

// The terminal's cursor position report: an event with its row and column,
// whole or cut at any byte, and never a key; anything like it that is no
// report is dropped as any other sequence.
TEST(Input, CursorPositionReportsAreNoKeysWhereverTheyAreCut) {
    using Report = std::pair<int, int>;
    struct Case {
        std::string bytes;
        std::vector<Report> reports;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"\x1b[1;2R", {{1, 2}}, {}},
        {"\x1b[26;66R", {{26, 66}}, {}},
        {"\x1b[9999;9999R", {{9999, 9999}}, {}},
        {"\x1b[;2R", {{1, 2}}, {}}, // an empty row is the first
        {"xy\x1b[3;4R", {{3, 4}}, {'x', 'y'}},
        {"\x1b[1;\x1b[5;2R", {{5, 2}}, {}}, // a cut report, then a whole one
        {"\x1b[1;2R2\x1b[A", {{1, 2}}, {kKeyDown, kKeyUp}},
        {"\x1b[1;R", {}, {}},
        {"\x1b[1;2x", {}, {}},
        {"\x1b[2R", {}, {}},
        {"\x1b[1;2;3R", {}, {}},
        {"\x1b[12345;2R", {}, {}},
        {"\x1b[1;23456R", {}, {}},
        {"\x1bO1;2R", {}, {'1', ';', kKeyDown, 'R'}},
    };
    for (const Case& c : cases) {
        for (size_t cut = 0; cut <= c.bytes.size(); cut++) {
            RemoteKeys dec;
            std::vector<Report> reports;
            std::vector<int> keys;
            const std::string_view b(c.bytes);
            for (std::string_view part : {b.substr(0, cut), b.substr(cut)})
                for (unsigned char ch : part) {
                    const int k = dec.Feed(ch);
                    if (k == kCursorReport)
                        reports.emplace_back(dec.report().row, dec.report().col);
                    else if (k != kDropped)
                        keys.push_back(k);
                }
            EXPECT_EQ(reports, c.reports) << testing::PrintToString(c.bytes) << " cut at " << cut;
            EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes) << " cut at " << cut;
            EXPECT_FALSE(dec.Pending());
        }
    }
    // Through the key loop: the report is passed over, the key after it read.
    DoorEnv env(true);
    env.con.esc_when_empty = false;
    env.line.queue("\x1b[24;80RE");
    EXPECT_EQ(Input(), kKeyE);
}

TEST(Input, BytesAroundSequencesKeepTheirMeaning) {
    struct Case {
        std::string bytes;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"\x1b\x1b[A", {kKeyUp}}, // a lone ESC, then a sequence
        {"\x1bx", {'x'}},         // ESC and a letter: the letter
        {"\x1b[\r", {kKeyEnter}}, // a sequence broken by a control byte
        {"\x1bO\r", {kKeyEnter}},
        {"A\x1b[BC", {kKeyUp, kKeyDown, kKeyPgDn}}, // the remote map's letters outside sequences
        {"[8", {kKeyUp}},
        {"\x1b[5~q", {kKeyPgUp, kKeyQuit}},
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
