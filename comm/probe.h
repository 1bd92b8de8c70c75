// QRIX_CHARSET=auto: the caller's terminal asked once, before it sees
// anything, whether it shows UTF-8.
#pragma once
#include <string_view>

// With auto, an ANSI caller on a line: sends the probe and waits at most
// bound_ms for the terminal's answer (a cursor position report, read by the
// key decoder), then sets the caller's character set and the operator's
// note (comm/linemode.h). Nothing is sent for any other setting, an AVATAR
// caller or local mode.
constexpr int kProbeBoundMs = 1500;
void LineProbe(int bound_ms = kProbeBoundMs);
// The bytes of the probe, for tests and the sysop's note.
std::string_view ProbeBytes();
