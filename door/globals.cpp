// One call that sets back everything a visit may leave behind.
#include "door/globals.h"

#include "ansi/player.h"
#include "browse/view.h"
#include "comm/input.h"
#include "comm/linemode.h"

void ResetVisit() {
    ResetLineState();
    ResetArea();
    ResetLineModes();
    ResetInput();
    ResetPlay();
    ResetFinder();
    SetLastCall(0);
}
