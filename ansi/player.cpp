// placeholder: replaced by the start-screen player
#include "ansi/player.h"
int Ansi(const char*) { return 0; }
int Ans(int) { return 0; }
void cxyfb(int, int, int, int) {}
void blok(int, int, const char*, int) {}
