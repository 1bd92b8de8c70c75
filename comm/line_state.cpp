// PORT and AVT_MODE with their starting values.
#include "comm/line_state.h"

int16_t PORT = -1;
uint8_t AVT_MODE = 1;

void ResetLineState() {
    PORT = -1;
    AVT_MODE = 1;
}
