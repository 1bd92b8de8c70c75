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

// The interpreter's state, with the values a play starts from.
struct AnsState {
    int16_t E = 0;     // 27 while an escape sequence is open
    int16_t LIG = 1;   // current line 1-24
    int16_t ROW = 1;   // current column 1-80
    int16_t L = 1;     // direction times count of a cursor move
    int16_t F = 7;     // foreground, PC colour 0-15
    int16_t B = 0;     // background 0-15, bit 3 the blink bit
    int16_t BOLD = 0;  // lasts across sequences
    int16_t BLINK = 0; // lasts to the end of the colour sequence that set it
    int16_t sacol = 1; // saved column
    int16_t salig = 1; // saved line
    int16_t PAGE = 0;  // lines since the last pause
    // The open sequence, zero-terminated: ESC, '[', parameters, final byte.
    char SQC[20] = {};
    // One parameter's characters (not zero-terminated: TempLen says how many).
    char TEMP[5] = {};
    int16_t TempLen = 0;
    // 1 while the caller's cursor is on its line 25: the local screen keeps
    // that line for the status line, so what is drawn there is left out.
    int16_t BOTTOM = 0;
    int16_t sabot = 0;    // BOTTOM saved with the position
    int16_t SCROLLED = 0; // 1 once the picture scrolled
};

// The interpreter's state back to its values at the start of a play (Ansi
// does this itself; for feeding Ans directly).
void ResetPlay();
// A copy of the interpreter's state, for tests and checks.
AnsState GetAnsState();
