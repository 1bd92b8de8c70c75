// The operator's terminal (ncursesw): renderer and local keys.
#include "platform/term_console.h"

#include "platform/headless_console.h"

std::unique_ptr<Console> MakeLocalConsole(bool) { return std::make_unique<HeadlessConsole>(); }
void RestoreTerminalOnExit() {}
