// Preparing the local PC: Ctrl-C and Ctrl-Break made harmless, keyboard
// repeat, and the screen fonts.
#pragma once

void nobreak();
void traitement(int sig);
void install(void (*handler)(int));
// The keyboard repeat setting made at start-up (fastest delay and rate).
void keyrepeat();
// Loads a 4096-byte font file into the character generator. 1 when the file
// cannot be opened or is shorter than a font.
int Font(const char* path);
