// The line modes: what goes on the caller's line between the output
// primitives (comm/output.cpp) and the FOSSIL driver. The primitives say
// which bytes are text and which are parts of terminal codes, and hand them
// to the output sink chosen once for the visit: the exact sink sends them
// as they came (the character set for UTF-8 callers applied), the lean sink
// for slow lines sends frames of the lean encoder (comm/lean.h) instead, so
// the browser, the player and the main flow never know which is on. With
// the defaults every byte goes to the driver as it came.
#pragma once
#include <cstdint>
#include <string_view>

#include "comm/lean.h"

enum class Charset : uint8_t { kCp437, kUtf8, kAuto };
enum class OutputMode : uint8_t { kExact, kLean, kAuto };

struct LineSettings {
    Charset charset = Charset::kCp437;
    OutputMode output = OutputMode::kExact;
};

// QRIX_CHARSET (cp437, utf8, auto) and QRIX_OUTPUT (exact, lean, auto), from the
// settings read at start (TheSettings()); an unset or unknown value gives the
// default.
LineSettings ReadLineSettings();
// The settings of this run; also forgets an earlier detection and chooses
// the output sink for them.
void SetLineSettings(const LineSettings& s);
const LineSettings& CurrentLineSettings();
// What a visit found out and left here forgotten (the character set the
// probe found, the line's speed and the sink it chose, the lean model); the
// settings stay.
void ResetLineModes();

// What a terminal code does, so that a sink can follow where the exact
// output leaves the caller's cursor.
enum class CodeKind : uint8_t {
    kCursor, // a = column, b = row (1-based)
    kColour, // a = PC attribute
    kClear,  // clear screen
    kArea,   // AVATAR clear area from the cursor: a = columns, b = rows; the cursor stays
};

// The seam the primitives send through. A text byte is a character of the
// PC character set or a control byte (CR, LF, BEL...); a code's bytes are
// parameters and go out as they are in every character set.
void LineText(uint8_t ch);
void LineCode(std::string_view bytes, CodeKind kind, int a = 0, int b = 0);

// The line's speed as the drop file gives it (bits per second; 0: not
// known). QRIX_OUTPUT=auto chooses its sink here: lean below
// kAutoLeanBelow, exact from there up.
constexpr long kAutoLeanBelow = 19200;
void SetLineSpeed(long bps);
// Which output QRIX_OUTPUT=auto chose, for the operator's status line:
// "lean (auto)" or "exact (auto)"; empty with any other setting.
const char* LineOutputNote();

// The door's phases, as every sink hears them. From ScreenBegins to
// ScreenEnds the caller's rows 1-24 are a copy of the operator's (the
// browser draws screens, not a stream), and the caller's screen agrees
// with the operator's when it begins. LineWaiting: the door is about to
// wait for a key and none is waiting; the answer is how many ms from now
// the sink wants to be asked again (it holds output back while the line is
// still busy), or -1 for never.
void LineScreenBegins();
void LineScreenEnds();
int LineWaiting();

// The caller's screen as the lean sink knew it when its last frame began,
// and that frame's target (for the benchmarks' bound); null before the
// first frame and with the exact sink.
const LeanScreen* LineLastFrameStart(LeanTarget* target = nullptr);

// Straight to the driver, past the sink.
void SendText(uint8_t ch); // translated when the caller's text is UTF-8
void SendCode(std::string_view bytes);

// True when text goes to the caller as UTF-8 (utf8, or auto that found it).
bool LineUtf8();

// What the auto probe (comm/probe.h) found: the caller's text as UTF-8 or
// not, and the note for the operator's status line.
void SetProbedCharset(bool utf8, const char* note);
// How the caller's text goes out, for the operator's status line:
// "UTF-8", "UTF-8 (detected)", "CP437 (detected)", "CP437 (no answer)"...;
// empty with the default setting.
const char* LineCharsetNote();
