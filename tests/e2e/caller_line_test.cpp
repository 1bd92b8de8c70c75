// The door started as EleBBS starts it, with standard input, output and
// error all on the caller's pty: the caller's line carries the door's screen
// and nothing else. The operator's lines (the notes of what failed, the
// local screen's texts) go to the log named by QRIX_LOG and to the system
// log, never to the caller.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

namespace {

struct Case {
    const char* name;
    LineKind line;       // kStdio: QRIX_PORT1=stdio; kDevice: QRIX_PORT1 names the same pty
    bool config_missing; // the visit fails with a note for the operator
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> v;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos) nl = s.size();
        v.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

// Everything the caller's side receives until the door ends; its exit code
// in rc (-1 when it still ran after 8 s, then it is killed).
std::string CallerUntilExit(DoorProcess& d, int& rc) {
    std::string got;
    rc = -1;
    for (int i = 0; i < 400; i++) {
        ReadSome(d.caller_fd(), got, 20);
        int st = 0;
        if (waitpid(d.pid, &st, WNOHANG) == d.pid) {
            d.pid = -1;
            rc = WIFEXITED(st) ? WEXITSTATUS(st) : -2;
            break;
        }
    }
    return got + d.read_caller(100, 1000);
}

class CallerLineOnStandardIo : public testing::TestWithParam<Case> {};

TEST_P(CallerLineOnStandardIo, CarriesTheScreenAndNoOperatorsLine) {
    const Case& c = GetParam();
    E2eBbs b(5, "\x1b[2J\x1b[1;33mqrix\x1b[0m\r\n");
    DoorProcess d;
    b.setup(d, c.line, false);
    d.operator_console = false;
    d.std_on_line = true;
    const std::string log = b.bbs.root / "qrix.log";
    d.env["QRIX_LOG"] = log;
    if (c.config_missing) {
        ASSERT_EQ(unlink((b.bbs.bbsdir + "/config.ra").c_str()), 0);
    }
    const mode_t mask = umask(0); // the door's own mode for the log, unmasked
    const bool started = d.start();
    umask(mask);
    ASSERT_TRUE(started);

    std::string got;
    if (!c.config_missing) {
        for (int i = 0; i < 100 && got.find("Description of file 1") == std::string::npos; i++)
            ReadSome(d.caller_fd(), got, 50);
        ASSERT_NE(got.find("Description of file 1"), std::string::npos) << "no file list";
        d.send(" ");
        got += d.read_caller(200);
        d.send("q");
    }
    int rc = -1;
    got += CallerUntilExit(d, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Count(got, "QRIX File Tagger"), 1u) << "the closing banner, once";
    EXPECT_EQ(got.find("qrix:"), std::string::npos) << "an operator's note reached the caller";
    EXPECT_EQ(got.find("introuvable"), std::string::npos)
        << "the operator's text reached the caller";

    const std::string text = rec::ReadFile(log);
    if (!c.config_missing) {
        EXPECT_EQ(text, "") << "a visit without a failure notes nothing";
        return;
    }
    // One line: the time, the node directory, and the note.
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 1u) << text;
    ASSERT_EQ(text.back(), '\n');
    const std::string& l = lines[0];
    ASSERT_GE(l.size(), 20u) << l;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
        EXPECT_TRUE(l[i] >= '0' && l[i] <= '9') << "no time first: " << l;
    EXPECT_NE(l.find(" " + b.bbs.nodedir + ": qrix: configuration "), std::string::npos) << l;
    EXPECT_NE(l.find("config.ra: No such file or directory"), std::string::npos) << l;
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0022, 0u) << "the log was created writable by others";
}

const Case kCases[] = {
    {"StdioVisit", LineKind::kStdio, false},
    {"StdioConfigMissing", LineKind::kStdio, true},
    {"DeviceVisit", LineKind::kDevice, false},
    {"DeviceConfigMissing", LineKind::kDevice, true},
};

INSTANTIATE_TEST_SUITE_P(EleBbs, CallerLineOnStandardIo, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.name);
                         });

// An operator's log that already holds lines gets the new ones after them.
TEST(OperatorLog, AppendsToWhatIsThere) {
    E2eBbs b(5, "\x1b[2J\x1b[1;33mqrix\x1b[0m\r\n");
    DoorProcess d;
    b.setup(d, LineKind::kStdio, false);
    d.operator_console = false;
    d.std_on_line = true;
    const std::string log = b.bbs.root / "qrix.log";
    rec::WriteFile(log, "an earlier line\n");
    d.env["QRIX_LOG"] = log;
    ASSERT_EQ(unlink((b.bbs.bbsdir + "/config.ra").c_str()), 0);
    ASSERT_TRUE(d.start());
    EXPECT_EQ(d.wait(8000), 0);
    const std::vector<std::string> lines = Lines(rec::ReadFile(log));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "an earlier line");
    EXPECT_NE(lines[1].find("qrix: configuration "), std::string::npos) << lines[1];
}

} // namespace
