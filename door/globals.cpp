// The four globals with their starting values.
#include "door/globals.h"

int16_t PORT = -1;
int16_t Area = 1;
int16_t NbTag = 0;
uint8_t AVT_MODE = 1;

void ResetGlobals() {
    PORT = -1;
    Area = 1;
    NbTag = 0;
    AVT_MODE = 1;
}
