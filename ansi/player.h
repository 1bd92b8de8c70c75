// The start-screen player: an ANSI file sent to the caller as it is and drawn
// on the local screen by a small interpreter.
#pragma once
#include <cstdint>

int Ansi(const char* path);
// Interprets one byte; 1 when the operator ended the play at a pause.
int Ans(int c);
// Writes one cell straight into the screen (0-based column and line).
void cxyfb(int ch, int x, int y, int attr);
void blok(int x, int y, const char* text, int attr);

// The interpreter's state back to its values at the start of a play (Ansi
// does this itself; for feeding Ans directly).
void ResetPlay();

// A copy of the interpreter's state, for tests and checks.
struct AnsState {
    int16_t E, LIG, ROW, L, F, B, BOLD, BLINK, sacol, salig, PAGE;
    char SQC[20];
    char TEMP[5];
};
AnsState GetAnsState();
