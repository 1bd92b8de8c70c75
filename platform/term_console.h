// The operator's terminal as the local console.
#pragma once
#include <memory>

#include "platform/console.h"

// The local console: QRIX_CONSOLE's device when set, else the controlling
// terminal when standard input and output are one (and are not the caller's
// line), else a console without a terminal.
std::unique_ptr<Console> MakeLocalConsole(bool stdio_is_line);
// Puts the terminal back as it was; safe to call more than once and from
// the fatal-signal path.
void RestoreTerminalOnExit();

// The key code a local key arrives as, for a Unicode character typed on the
// operator's (UTF-8) terminal: ASCII as itself, other characters as the CP437
// byte that shows them, -1 when no CP437 character does.
int Cp437FromUnicode(char32_t u);
