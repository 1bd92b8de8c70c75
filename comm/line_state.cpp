// PORT, AVT_MODE and BAUD with their starting values.
#include "comm/line_state.h"

int16_t PORT = -1;
uint8_t AVT_MODE = 1;
uint16_t BAUD = 0;

void ResetLineState() {
    PORT = -1;
    AVT_MODE = 1;
    BAUD = 0;
}
