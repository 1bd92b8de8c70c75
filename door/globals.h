// The door's state at start: the line state (comm/), the current area and
// the shared records (radb/), set back together for each run.
#pragma once
#include "comm/line_state.h"
#include "radb/entries.h"

// Back to the values the door starts with (each run, and each test).
void ResetGlobals();
