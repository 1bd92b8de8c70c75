// Output to both screens: text mirrored byte for byte, terminal control sent
// to the caller as ANSI or AVATAR codes (AVT_MODE) and applied locally
// through the console. The caller's bytes go through the line-mode layer
// (comm/linemode.h), told which are text and which are codes.
#pragma once
#include <cstdint>

int envoi(int ch, int mirror);
int block(int mirror, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int position(int x, int y);
int chcoul(int fg, int bg, int bright);
int Convertit(int bits);
// Re-sends a zero-terminated run of character/attribute cells at (x, y).
int OutText(int x, int y, const uint8_t* cells);
// A text at 0-based (x, y) in a PC attribute.
int Blk(int x, int y, const char* text, int attr);
int cls();
// AVATAR clear area from the caller's cursor (the caller only): attribute,
// rows, columns.
int clrarea(int attr, int rows, int cols);
