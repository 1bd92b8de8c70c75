// The real door on a telnet socket, fed what a caller's line can carry
// besides keys: random bytes, escape sequences split across reads, telnet
// commands of every kind (also cut short), and 0FFh bytes alone and doubled.
// After each the door is still running, still answers a key, and ends
// cleanly on Q; a hang-up in the middle of any of them ends it cleanly too.
// Exit code 0 every time.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/e2e/e2e_common.h"

namespace {

// Both of the door's outputs read until nothing is waiting, so that it never
// blocks on them.
void Drain(DoorProcess& d, std::string& to_caller) {
    std::string sink;
    for (int i = 0; i < 1000; i++) {
        size_t before = to_caller.size() + sink.size();
        if (d.caller_fd() >= 0) ReadSome(d.caller_fd(), to_caller, 0);
        if (d.op.master >= 0) ReadSome(d.op.master, sink, 0);
        sink.clear();
        if (to_caller.size() + sink.size() == before) break;
    }
}

// Sends `bytes` in chunks of `chunk`, draining the door's output between
// them (and pausing pause_ms, so that the door reads each chunk on its own).
// False when the line would not take them.
bool Feed(DoorProcess& d, const std::string& bytes, size_t chunk, int pause_ms) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += chunk) {
        std::string_view part = std::string_view(bytes).substr(i, chunk);
        while (!part.empty()) {
            pollfd p{d.caller_fd(), POLLOUT, 0};
            if (poll(&p, 1, 50) <= 0) {
                Drain(d, out);
                if (out.size() > (64u << 20)) return false;
                continue;
            }
            ssize_t n = write(d.caller_fd(), part.data(), part.size());
            if (n <= 0) return false;
            part.remove_prefix(static_cast<size_t>(n));
        }
        Drain(d, out);
        out.clear();
        if (pause_ms) usleep(static_cast<useconds_t>(pause_ms) * 1000);
    }
    return true;
}

// The door's process state from /proc: running, sleeping..., or 'Z'/'?' when
// it has ended.
char State(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(f, line)) return '?';
    size_t p = line.rfind(')');
    return p == std::string::npos || p + 2 >= line.size() ? '?' : line[p + 2];
}

bool Alive(const DoorProcess& d) {
    char s = d.pid > 0 ? State(d.pid) : '?';
    return s != '?' && s != 'Z' && s != 'X';
}

std::string Random(size_t n, unsigned seed, bool keep_quit) {
    std::mt19937 g(seed);
    std::string s;
    while (s.size() < n) {
        char c = static_cast<char>(g() & 0xFF);
        if (!keep_quit && (c == 'Q' || c == 'q')) continue;
        s += c;
    }
    return s;
}

// Ends whatever telnet command or subnegotiation the bytes left open, from
// any state of the codec: at worst a stray data byte comes of it.
const std::string kCloseTelnet = "\xff\xf0\xff\xf0";

struct Case {
    const char* id;
    std::string bytes;
    size_t chunk;
    int pause_ms;
    bool in_file_list; // the bytes leave the door in the file list
};

std::vector<Case> Cases() {
    std::string esc;
    for (const char* k : {"\x1b[B", "\x1b[A", "\x1b[C", "\x1b[D", "\x1b[2B", "\x1b", "\x1b[",
                          "\x1bO", "\x1b[99;99R"})
        esc += k;
    std::string telnet = "\xff\xfd\x01"                             // DO ECHO
                         "\xff\xfb\x03"                             // WILL SGA
                         "\xff\xfb\x18"                             // WILL TERMINAL-TYPE (refused)
                         "\xff\xfd\x22\xff\xfe\x22"                 // DO / DONT LINEMODE
                         "\xff\xfc\x00\xff\xfe\x00"                 // WONT / DONT BINARY
                         "\xff\xfa\x18\x00VT100\xff\xf0"            // a subnegotiation
                         "\xff\xfa\x1f\x00\x50\x00\x19"             // NAWS without IAC SE
                         "\xff\xff\xf1"                             // escaped 0FFh then a lone F1h
                         "\xff\xf1\xff\xf6\xff\xf3\xff\xf9\xff\xf4" // NOP, AYT, BREAK, GA, IP
                         "\r\x00\r\n";
    for (int opt = 0; opt < 256; opt += 7) { // negotiation over the whole option range
        telnet += "\xff\xfd";
        telnet += static_cast<char>(opt);
        telnet += "\xff\xfb";
        telnet += static_cast<char>(opt);
    }
    std::string ff = "\xff\xff\xff\xff\xff\xff" + std::string(40, '\xff') + "\xff\xff";
    return {
        {"RandomBytes", Random(6000, 21, false), 97, 0, false},
        {"RandomBytesOneByOne", Random(300, 22, false), 1, 2, false},
        {"SplitEscapeSequences", esc, 1, 30, true},
        {"TelnetCommands", telnet, 5, 5, true},
        {"TelnetCommandsOneByOne", telnet.substr(0, 80), 1, 10, true},
        {"Bytes0FFh", ff, 3, 5, true},
    };
}

class CallerBytes : public testing::TestWithParam<Case> {};

TEST_P(CallerBytes, DoorKeepsRunningThenQuitsOnQ) {
    const Case& c = GetParam();
    E2eBbs b(25);
    DoorProcess d;
    b.setup(d, LineKind::kSocket, false);
    ASSERT_TRUE(d.start());
    std::string first = d.read_caller(400, 8000);
    ASSERT_NE(first.find("FILE0001.ZIP"), std::string::npos) << "no file list";

    ASSERT_TRUE(Feed(d, c.bytes, c.chunk, c.pause_ms));
    ASSERT_TRUE(Feed(d, kCloseTelnet, kCloseTelnet.size(), 0));
    std::string after;
    Drain(d, after);
    d.read_caller(300, 20000);
    EXPECT_TRUE(Alive(d)) << "the door ended on the bytes";
    if (c.in_file_list) {
        // Still answering: a tag (or untag) is drawn.
        d.send(" ");
        EXPECT_FALSE(d.read_caller(300, 5000).empty()) << "no answer to a key";
    }
    // Q quits the file list; a second Q covers a stay in the tag list.
    d.send("Q");
    usleep(200 * 1000);
    if (Alive(d)) d.send("Q");
    EXPECT_EQ(d.wait(10000), 0);
    if (c.in_file_list) {
        std::string list = rec::ReadFile(b.bbs.TagListPath());
        EXPECT_EQ(list.size() % 50, 0u);
        EXPECT_GE(list.size(), 50u);
    }
}

INSTANTIATE_TEST_SUITE_P(Line, CallerBytes, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.id);
                         });

// A hang-up in the middle of each kind of bytes.
class HangUpIn : public testing::TestWithParam<Case> {};

TEST_P(HangUpIn, DoorEndsCleanly) {
    const Case& c = GetParam();
    E2eBbs b(25);
    DoorProcess d;
    b.setup(d, LineKind::kSocket, false);
    ASSERT_TRUE(d.start());
    d.read_caller(400, 8000);
    // Half the bytes, cut wherever that falls (inside a sequence or a
    // telnet command), then the line goes.
    ASSERT_TRUE(Feed(d, c.bytes.substr(0, c.bytes.size() / 2 + 1), c.chunk, 0));
    d.hang_up();
    EXPECT_EQ(d.wait(10000), 0);
}

std::vector<Case> HangUpCases() {
    std::vector<Case> v = Cases();
    v.push_back({"OpenSubnegotiation", "\xff\xfa\x18\x00xterm-256color-and-more", 4, 0, true});
    v.push_back({"LoneIac", "\xff", 1, 0, true});
    v.push_back({"LoneEsc", "\x1b[", 1, 0, true});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Line, HangUpIn, testing::ValuesIn(HangUpCases()),
                         [](const testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.id);
                         });

} // namespace
