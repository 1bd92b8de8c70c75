// The line-mode layer: the character set of the caller's text (with the
// auto probe) and the output sinks, exact and lean, one of which takes the
// primitives' text and codes for the whole visit.
#include "comm/linemode.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "comm/fossil.h"
#include "comm/lean.h"
#include "comm/line_state.h"
#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "platform/stop.h"

namespace {

LineSettings g_settings;
bool g_utf8 = false;     // the caller's text goes out as UTF-8
const char* g_note = ""; // for the operator's status line
int g_late = -1;         // late report filter: -1 off, else its state

// CR, then a small a with diaeresis in UTF-8 (C3h A4h), then the cursor
// position request. A UTF-8 terminal shows one character and reports
// column 2; a CP437 one shows two and reports column 3.
constexpr char kProbe[] = "\r\xC3\xA4\x1b[6n";
// Back to column 1, the line erased.
constexpr char kErase[] = "\r\x1b[K";

// The exact sink: every byte as the primitives made it.
class ExactSink {
  public:
    virtual ~ExactSink() = default;
    virtual void Text(uint8_t ch) { SendText(ch); }
    virtual void Code(std::string_view bytes, CodeKind kind, int, int) {
        SendCode(bytes);
        // A UTF-8 terminal does not home its cursor on a clear, a PC's ANSI
        // driver does: the home makes what follows land where it would there.
        if (kind == CodeKind::kClear && g_utf8 && !AVT_MODE) SendCode("\x1b[H");
    }
    virtual void ScreenBegins() {}
    virtual void ScreenEnds() {}
    virtual void Waiting() {}
};

// The lean sink: while the screen is shared with a caller on a line, the
// primitives draw the operator's screen as always but nothing goes on the
// line from them; whenever the door is about to wait for a key and none is
// waiting, the lean encoder's frame from the caller's screen to the
// operator's goes out, the cursor ending where the exact output would have
// left it. Outside the shared screen it is the exact sink.
class LeanSink : public ExactSink {
  public:
    void Text(uint8_t ch) override {
        if (!on_) return ExactSink::Text(ch);
        switch (ch) {
        case 7:
            return;
        case 8:
            if (exact_.x > 1) exact_.x--;
            return;
        case 10:
            if (exact_.y > 0 && exact_.y < LeanScreen::kRows) exact_.y++;
            return;
        case 13:
            exact_.x = 1;
            return;
        default:
            if (ch < 0x20) return;
            if (exact_.x > 0 && exact_.x < LeanScreen::kCols) exact_.x++;
        }
    }
    void Code(std::string_view bytes, CodeKind kind, int a, int b) override {
        if (!on_) return ExactSink::Code(bytes, kind, a, b);
        switch (kind) {
        case CodeKind::kCursor:
            exact_.x = a >= 1 && a <= LeanScreen::kCols ? a : 0;
            exact_.y = b >= 1 && b <= LeanScreen::kRows ? b : 0;
            break;
        case CodeKind::kColour:
            colour_ = a & 0x7F;
            break;
        case CodeKind::kClear:
            exact_.x = exact_.y = (AVT_MODE || g_utf8) ? 1 : 0;
            break;
        case CodeKind::kArea:
            break;
        }
    }
    void ScreenBegins() override {
        *this = LeanSink{};
        if (PORT == -1) return;
        caller_ = LeanScreenOf(TheConsole().scr);
        on_ = true;
    }
    void Waiting() override {
        if (on_) Send(exact_);
    }
    // The last frame, and the colour the exact output would have left:
    // from here on the output is exact again.
    void ScreenEnds() override {
        if (!on_) return;
        LeanTarget t = exact_;
        t.attr = colour_;
        Send(t);
        on_ = false;
    }

  private:
    void Send(const LeanTarget& t) {
        const LeanCodes codes{AVT_MODE != 0, g_utf8};
        SendCode(LeanFrame(caller_, TheConsole().scr, t, codes, &caller_));
    }

    bool on_ = false;
    LeanScreen caller_;
    LeanTarget exact_; // where the exact output would have left the cursor
    int colour_ = -1;  // and its colour
};

ExactSink g_exact_sink;
LeanSink g_lean_sink;
ExactSink* g_sink = &g_exact_sink;

long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

LineSettings ReadLineSettings() {
    LineSettings s;
    const Settings& cfg = TheSettings();
    if (cfg.charset) {
        if (*cfg.charset == "utf8")
            s.charset = Charset::kUtf8;
        else if (*cfg.charset == "auto")
            s.charset = Charset::kAuto;
    }
    if (cfg.output && *cfg.output == "lean") s.output = OutputMode::kLean;
    return s;
}

void SetLineSettings(const LineSettings& s) {
    g_settings = s;
    g_utf8 = s.charset == Charset::kUtf8;
    g_note = s.charset == Charset::kUtf8 ? "UTF-8" : "";
    g_late = -1;
    g_lean_sink = LeanSink{};
    g_sink = s.output == OutputMode::kLean ? &g_lean_sink : &g_exact_sink;
}

void ResetLineModes() {
    SetLineSettings(LineSettings(g_settings));
}

const LineSettings& CurrentLineSettings() {
    return g_settings;
}

bool LineUtf8() {
    return g_utf8;
}

void SendText(uint8_t ch) {
    if (g_utf8 && ch >= 0x80) {
        for (char c : Cp437ToUtf8(ch))
            Fsl_Byte(static_cast<uint8_t>(c));
        return;
    }
    Fsl_Byte(ch);
}

void SendCode(std::string_view bytes) {
    for (char c : bytes)
        Fsl_Byte(static_cast<uint8_t>(c));
}

void LineText(uint8_t ch) {
    g_sink->Text(ch);
}

void LineCode(std::string_view bytes, CodeKind kind, int a, int b) {
    g_sink->Code(bytes, kind, a, b);
}

void LineScreenBegins() {
    g_sink->ScreenBegins();
}

void LineScreenEnds() {
    g_sink->ScreenEnds();
}

void LineWaiting() {
    g_sink->Waiting();
}

bool CprParser::Feed(uint8_t b) {
    if (b == 0x1B) {
        state_ = 1;
        return false;
    }
    switch (state_) {
    case 1:
        state_ = b == '[' ? 2 : 0;
        row_ = col_ = n_ = 0;
        return false;
    case 2:
    case 3: {
        int& v = state_ == 2 ? row_ : col_;
        if (b >= '0' && b <= '9') {
            if (++n_ > 4) state_ = 0; // no screen has that many rows or columns
            v = v * 10 + (b - '0');
            return false;
        }
        if (b == ';' && state_ == 2) {
            state_ = 3;
            n_ = 0;
            return false;
        }
        const bool done = b == 'R' && state_ == 3 && n_ > 0;
        if (done && row_ == 0) row_ = 1; // an empty row is the first
        state_ = 0;
        return done;
    }
    default:
        state_ = 0;
        return false;
    }
}

std::string_view ProbeBytes() {
    return {kProbe, sizeof kProbe - 1};
}

void LineProbe(int bound_ms) {
    if (g_settings.charset != Charset::kAuto) return;
    if (PORT == -1) return;
    if (AVT_MODE) {
        // A BBS terminal: CP437 without asking.
        g_note = "CP437 (AVATAR)";
        return;
    }
    SendCode(ProbeBytes());
    CprParser cpr;
    bool answered = false;
    const long deadline = NowMs() + bound_ms;
    for (;;) {
        // A caller who hangs up answers nothing: no waiting out the bound.
        if (FslCD() || StopRequested()) break;
        // Nothing else has been shown yet, so no key is meant here: every
        // byte up to the report is the terminal's.
        while (!answered && Fsl_kbhit())
            answered = cpr.Feed(static_cast<uint8_t>(Fsl_Recv()));
        if (answered) break;
        const long left = deadline - NowMs();
        if (left <= 0) break;
        TheFossil().Idle(-1, left < 100 ? static_cast<int>(left) : 100);
    }
    SendCode(kErase);
    g_utf8 = answered && cpr.col() == 2;
    if (!answered) {
        g_note = "CP437 (no answer)";
        g_late = 0; // a report may still come: it must not turn into keys
    } else {
        g_note = g_utf8 ? "UTF-8 (detected)" : "CP437 (detected)";
    }
}

const char* LineCharsetNote() {
    return g_note;
}

bool LineSwallow(uint8_t b) {
    // ESC and "[" pass: the key map drops them anyway. After them, the
    // digits and semicolons of a report, and its R, are held back.
    switch (g_late) {
    case -1:
        return false;
    case 1:
        g_late = b == '[' ? 2 : (b == 0x1B ? 1 : 0);
        return false;
    case 2:
    case 3:
        if ((b >= '0' && b <= '9') || b == ';') {
            g_late = 3;
            return true;
        }
        if (b == 'R' && g_late == 3) {
            g_late = -1; // the one report that was awaited
            return true;
        }
        g_late = b == 0x1B ? 1 : 0;
        return false;
    default:
        g_late = b == 0x1B ? 1 : 0;
        return false;
    }
}
