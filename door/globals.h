// What one visit may leave behind, and the one call that sets it all back:
// the main flow makes it before each visit, the tests' door before and
// after each test.
#pragma once
#include "comm/line_state.h"
#include "radb/entries.h"

// Every module's per-visit state back to its starting value:
//   PORT, AVT_MODE and BAUD                 comm/line_state  ResetLineState
//   Area                                    radb/entries     ResetArea
//   the character set found by the probe,   comm/linemode    ResetLineModes
//     the line's speed, the sink, the lean model
//   a half-read escape sequence, the idle   comm/input       ResetInput
//     limit reached, text typed at a prompt,
//     a lone ESC taken as a key
//   the start screen's interpreter          ansi/player      ResetPlay
//   the views' finder (search, new files,   browse/view      ResetFinder
//     sort orders)
//   the caller's last call                  browse/view      SetLastCall(0)
// State a new module keeps for a visit gets a reset function in its own
// layer, called from here (and a row above). Left out on purpose: the
// settings (read once for the run, before the visit), a stop signal (it
// ends the process's visit whenever it came), the installed console, line
// and BIOS, and the operator's held notes (printed when the door ends).
// The door's storage (the tables, NbTag, the paths) is the main flow's own
// and is cleared as each visit starts.
void ResetVisit();
