// The auto probe: a character that is one column wide in UTF-8 and two in
// CP437, then the cursor position request. The answer is read by the key
// decoder (AwaitCursorReport), the one reader of the caller's bytes, so a
// report that comes late or cut is never taken for keys.
#include "comm/probe.h"

#include "comm/input.h"
#include "comm/line_state.h"
#include "comm/linemode.h"

namespace {

// CR, then a small a with diaeresis in UTF-8 (C3h A4h), then the cursor
// position request. A UTF-8 terminal shows one character and reports
// column 2; a CP437 one shows two and reports column 3.
constexpr char kProbe[] = "\r\xC3\xA4\x1b[6n";
// Back to column 1, the line erased.
constexpr char kErase[] = "\r\x1b[K";

} // namespace

std::string_view ProbeBytes() {
    return {kProbe, sizeof kProbe - 1};
}

void LineProbe(int bound_ms) {
    if (CurrentLineSettings().charset != Charset::kAuto) return;
    if (PORT == -1) return;
    if (AVT_MODE) {
        // A BBS terminal: CP437 without asking.
        SetProbedCharset(false, "CP437 (AVATAR)");
        return;
    }
    SendCode(ProbeBytes());
    CursorReport report;
    const bool answered = AwaitCursorReport(bound_ms, &report);
    SendCode(kErase);
    if (!answered) {
        SetProbedCharset(false, "CP437 (no answer)");
        return;
    }
    const bool utf8 = report.col == 2;
    SetProbedCharset(utf8, utf8 ? "UTF-8 (detected)" : "CP437 (detected)");
}
