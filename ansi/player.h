// The start-screen player: an ANSI file sent to the caller as it is and drawn
// on the local screen by a small interpreter.
#pragma once

int Ansi(const char* path);
// Interprets one byte; 1 when the operator ended the play at a pause.
int Ans(int c);
// Writes one cell straight into the screen (0-based column and line).
void cxyfb(int ch, int x, int y, int attr);
void blok(int x, int y, const char* text, int attr);
