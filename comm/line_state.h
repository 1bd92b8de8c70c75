// The caller's line as the door's operations see it: which FOSSIL port, and
// which terminal codes the caller gets.
#pragma once
#include <cstdint>

extern int16_t PORT;     // FOSSIL port, 0-based; -1 local mode
extern uint8_t AVT_MODE; // nonzero: AVATAR codes to the caller; zero: ANSI
extern uint16_t BAUD;    // the caller's speed from the drop file; 0 for a local call

// PORT, AVT_MODE and BAUD back to the values the door starts with.
void ResetLineState();
