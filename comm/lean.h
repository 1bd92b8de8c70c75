// The lean encoder for slow lines: while it is on (QRIX_OUTPUT=lean, while
// the browser runs) the primitives draw the operator's screen as always but
// nothing goes on the line from them; whenever the door is about to wait
// for a key and none is waiting, the encoder sends the difference between
// its model of the caller's screen (rows 1-24) and the operator's screen:
// cursor moves, colour codes where the colour changes, the changed
// characters, in ANSI or AVATAR as the caller's setting says. The cursor
// ends where the exact output would have left it.
#pragma once
#include <cstdint>

#include "comm/linemode.h"

bool LeanActive();
// Browsing starts: with the lean setting and a caller on a line, the model
// starts as the operator's screen, which the exact output so far agrees with.
void LeanBegin();
// Browsing ends: the last difference is sent and the colour the exact
// output would have left is set; from here on the output is exact again.
void LeanEnd();
// No key is waiting: the difference goes out now.
void LeanIdle();
void LeanReset();

// What the exact output would have done on the caller's screen.
void LeanNoteText(uint8_t ch);
void LeanNoteCode(CodeKind kind, int a, int b);
