// The real door with QRIX_CHARSET=auto and a terminal whose cursor position
// report is cut by the door's wait: the report begins within the probe's
// bound and ends after it, cut at every byte. The door reads it whole (the
// operator's status line says what it found) and no byte of it becomes a key
// of the list (26;66 would be two PgDn).
#include <chrono>
#include <thread>

#include "comm/probe.h"
#include "tests/e2e/e2e_common.h"

namespace {

const std::string kReport = "\x1b[26;66R";

class SplitReport : public testing::TestWithParam<size_t> {};

TEST_P(SplitReport, IsReadWholeAcrossTheProbesBound) {
    const size_t cut = GetParam();
    E2eBbs b(60);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    d.env["QRIX_CHARSET"] = "auto";
    ASSERT_TRUE(d.start());
    std::string got;
    for (int i = 0; i < 100 && got.find("\x1b[6n") == std::string::npos; i++)
        ReadSome(d.caller_fd(), got, 100);
    ASSERT_NE(got.find("\x1b[6n"), std::string::npos) << "no probe";
    // The door's bound began before the request came here: past the bound
    // from here is past it for the door too.
    const auto seen = std::chrono::steady_clock::now();
    d.send(kReport.substr(0, cut));
    std::this_thread::sleep_until(seen + std::chrono::milliseconds(kProbeBoundMs + 100));
    d.send(kReport.substr(cut));
    VtermScreen caller, local;
    caller.feed(got);
    std::string c, o;
    d.read_both(c, o);
    caller.feed(c);
    local.feed_utf8(o);
    EXPECT_NE(local.row_text(25).find("CP437 (detected)"), std::string::npos) << local.row_text(25);
    EXPECT_EQ(BarName(caller), "FILE0001.ZIP") << "the report's tail moved the bar";
    d.send("2");
    d.read_both(c, o);
    caller.feed(c);
    EXPECT_EQ(BarName(caller), "FILE0002.ZIP");
    d.send("Q");
    EXPECT_EQ(d.wait(5000), 0);
}

INSTANTIATE_TEST_SUITE_P(Cut, SplitReport, testing::Range<size_t>(1, 8),
                         [](const testing::TestParamInfo<size_t>& i) {
                             return "At" + std::to_string(i.param);
                         });

} // namespace
