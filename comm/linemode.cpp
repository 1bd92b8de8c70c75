// The line-mode layer: the character set of the caller's text and the
// output sinks, exact and lean, one of which takes the
// primitives' text and codes for the whole visit.
#include "comm/linemode.h"

#include <cstdint>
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

namespace {

LineSettings g_settings;
bool g_utf8 = false;     // the caller's text goes out as UTF-8
const char* g_note = ""; // for the operator's status line
const char* g_output_note = "";
long g_bps = 0; // the drop file's speed; 0: not known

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
    virtual int Waiting() { return -1; }
};

// The lean sink: while the screen is shared with a caller on a line, the
// primitives draw the operator's screen as always but nothing goes on the
// line from them; whenever the door is about to wait for a key and none is
// waiting, the lean encoder's frame from the caller's screen to the
// operator's goes out, the cursor ending where the exact output would have
// left it. Outside the shared screen it is the exact sink.
//
// Paced by the line: while the line is still busy with the last frame, the
// next is held, so that keys typed meanwhile make one frame. Busy is what
// the line says is still queued for the caller; where it cannot say, the
// frames' bytes at the drop file's speed (ten bits a byte). On a line
// slower than kPacedBelow a frame also goes out in slices of what the line
// moves in kSliceMs, the next slice when the last is half gone, each made
// afresh: a key taken meanwhile changes what the rest of the frame draws,
// and nothing already out of date is sent. A faster line gets each frame
// whole, held only while the line says it is still backed up.
//
// A caller who goes on typing while a frame is still going out on a paced
// line gets the rest once no key has come for kTypingMs (longer than the
// gap between keys of a steady typist): what each key in between drew is
// gone before it could be shown. A key on a quiet line goes out at once.
constexpr long kPacedBelow = 38400;
constexpr long kSliceMs = 250;
constexpr long kTypingMs = 300;
class LeanSink : public ExactSink {
  public:
    void Text(uint8_t ch) override {
        if (!on_) return ExactSink::Text(ch);
        drawn_ = true;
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
            Written(exact_.x, exact_.y, 1, 1);
            if (exact_.x > 0 && exact_.x < LeanScreen::kCols) exact_.x++;
        }
    }
    void Code(std::string_view bytes, CodeKind kind, int a, int b) override {
        if (!on_) return ExactSink::Code(bytes, kind, a, b);
        drawn_ = true;
        switch (kind) {
        case CodeKind::kCursor:
            exact_.x = a >= 1 && a <= LeanScreen::kCols ? a : 0;
            exact_.y = b >= 1 && b <= LeanScreen::kRows ? b : 0;
            break;
        case CodeKind::kColour:
            colour_ = a & 0x7F;
            break;
        case CodeKind::kClear:
            Written(1, 1, LeanScreen::kCols, LeanScreen::kRows);
            exact_.x = exact_.y = (AVT_MODE || g_utf8) ? 1 : 0;
            break;
        case CodeKind::kArea:
            Written(exact_.x, exact_.y, a, b);
            break;
        }
    }
    // What the caller's terminal shows now came from the exact output and
    // the start screen, in colours the start screen may have left as the
    // terminal's own: such a cell is left alone until the door writes it.
    void ScreenBegins() override {
        *this = LeanSink{};
        if (PORT == -1) return;
        caller_ = LeanScreenOf(TheConsole().scr, LeanCell::kBefore);
        on_ = true;
    }
    int Waiting() override {
        if (!on_) return -1;
        const long long now = TheFossil().NowMs();
        if (drawn_ && Paced() && (unfinished_ || BusyMs() > 0)) typed_at_ = now;
        drawn_ = false;
        if (typed_at_ > 0 && now - typed_at_ < kTypingMs)
            return static_cast<int>(typed_at_ + kTypingMs - now);
        // Slice after slice while the line can take them.
        for (;;) {
            if (const int busy = BusyMs(); busy > 0) return busy;
            unfinished_ = !Send(exact_, Slice());
            if (!unfinished_) return -1;
        }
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
    // The exact output writes or erases w x h cells from (x, y) (0: not
    // known): those still as they were before are drawn in the door's
    // colours by the next frame, as the exact output draws them.
    void Written(int x, int y, int w, int h) {
        if (x < 1 || y < 1) return;
        for (int r = y; r < y + h && r <= LeanScreen::kRows; r++)
            for (int i = x; i < x + w && i <= LeanScreen::kCols; i++) {
                LeanCell& c = caller_.state[r - 1][i - 1];
                if (c == LeanCell::kBefore) c = LeanCell::kRedraw;
            }
    }

    static bool Paced() { return g_bps > 0 && g_bps < kPacedBelow; }
    // The bytes of a slice: what a paced line moves in kSliceMs.
    static size_t Slice() {
        if (!Paced()) return SIZE_MAX;
        const long n = g_bps * kSliceMs / 10000;
        return static_cast<size_t>(n < 16 ? 16 : n);
    }

    // How long the line stays busy with what was sent (ms), 0 when it can
    // take more: nothing queued on a fast line, at most half a slice on a
    // paced one.
    int BusyMs() const {
        const long bps = g_bps > 0 ? g_bps : kPacedBelow;
        const long low = Paced() ? static_cast<long>(Slice()) / 2 : 0;
        const long queued = Fsl_OutQueued();
        if (queued >= 0) {
            if (queued <= low) return 0;
            const long ms = (queued - low) * 10000 / bps;
            return static_cast<int>(ms < 5 ? 5 : ms > kSliceMs ? kSliceMs : ms);
        }
        if (!Paced()) return 0;
        const long long left = busy_until_ - kSliceMs / 2 - TheFossil().NowMs();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    // One frame, or its first slice: true when it got to the end.
    bool Send(const LeanTarget& t, size_t budget = SIZE_MAX) {
        from_ = caller_;
        from_target_ = t;
        framed_ = true;
        const LeanCodes codes{AVT_MODE != 0, g_utf8};
        bool whole = true;
        const std::string bytes =
            LeanFrame(caller_, TheConsole().scr, t, codes, &caller_, budget, &whole);
        SendCode(bytes);
        if (g_bps > 0 && !bytes.empty()) {
            const long long now = TheFossil().NowMs();
            busy_until_ = (busy_until_ > now ? busy_until_ : now) +
                          static_cast<long>(bytes.size()) * 10000 / g_bps;
        }
        return whole;
    }

  public:
    const LeanScreen* last_from(LeanTarget* target) const {
        if (framed_ && target) *target = from_target_;
        return framed_ ? &from_ : nullptr;
    }

  private:
    bool on_ = false;
    bool framed_ = false;
    LeanScreen caller_;
    LeanScreen from_; // caller_ as the last frame began
    LeanTarget from_target_;
    long long busy_until_ = 0; // when the line is through with the frames sent, ms
    bool drawn_ = false;       // the door drew since the last wait
    bool unfinished_ = false;  // the last frame went out in part
    long long typed_at_ = 0;   // the last key taken while a frame was going out
    LeanTarget exact_;         // where the exact output would have left the cursor
    int colour_ = -1;          // and its colour
};

ExactSink g_exact_sink;
LeanSink g_lean_sink;
ExactSink* g_sink = &g_exact_sink;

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
    if (cfg.output && *cfg.output == "auto") s.output = OutputMode::kAuto;
    return s;
}

void SetLineSettings(const LineSettings& s) {
    g_settings = s;
    g_utf8 = s.charset == Charset::kUtf8;
    g_note = s.charset == Charset::kUtf8 ? "UTF-8" : "";
    g_output_note = "";
    g_bps = 0;
    g_lean_sink = LeanSink{};
    g_sink = s.output == OutputMode::kLean ? &g_lean_sink : &g_exact_sink;
}

void SetLineSpeed(long bps) {
    g_bps = bps;
    if (g_settings.output != OutputMode::kAuto) return;
    const bool lean = bps > 0 && bps < kAutoLeanBelow;
    g_sink = lean ? &g_lean_sink : &g_exact_sink;
    g_output_note = lean ? "lean (auto)" : "exact (auto)";
}

const char* LineOutputNote() {
    return g_output_note;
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

int LineWaiting() {
    return g_sink->Waiting();
}

const LeanScreen* LineLastFrameStart(LeanTarget* target) {
    return g_sink == &g_lean_sink ? g_lean_sink.last_from(target) : nullptr;
}

void SetProbedCharset(bool utf8, const char* note) {
    g_utf8 = utf8;
    g_note = note;
}

const char* LineCharsetNote() {
    return g_note;
}
