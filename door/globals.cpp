// Every run, and every test, starts from the same state.
#include "door/globals.h"

void ResetGlobals() {
    ResetLineState();
    ResetArea();
}
