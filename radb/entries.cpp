// The caller's current file area, with its starting value.
#include "radb/entries.h"

int16_t Area = 1;

void ResetArea() {
    Area = 1;
}
