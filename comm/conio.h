// The console library the door draws and reads keys with, on the current
// console's screen model (platform/console.h).
#pragma once
#include <cstdint>

void gotoxy(int x, int y);
void textcolor(int color);      // 0..15, foreground of the current attribute
void textbackground(int color); // 0..7, background of the current attribute
void clrscr();
void clreol();
void delline();
int putch(int ch);
// Copies the cells of a rectangle (1-based, inclusive) row by row, two bytes
// a cell: character, attribute.
int gettext(int left, int top, int right, int bottom, void* dest);
int kbhit();
int getch();
// Printed text at the cursor; the characters keep the attributes of their cells.
int lprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A message for the operator: printed locally, and to standard error as well
// when no operator's terminal shows the console (so the BBS's log catches it).
int operator_msg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
