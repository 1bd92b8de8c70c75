// The start-screen interpreter on arbitrary bytes: the position stays on
// lines 1-24 and columns 1-80 after every byte, the open sequence stays
// inside its buffer, nothing is drawn outside the screen or on line 25, and
// without an operator nothing ever waits or ends the play.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ansi/player.h"
#include "door/globals.h"
#include "fuzz/fuzz_common.h"
#include "platform/headless_console.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HeadlessConsole con; // no terminal: pauses go on at once
    SetConsole(&con);
    PORT = -1;
    con.scr.attr = 7;
    con.scr.clear();
    ResetPlay();
    for (size_t i = 0; i < size; i++) {
        Check(Ans(data[i]) == 0);
        const AnsState s = GetAnsState();
        Check(s.LIG >= 1 && s.LIG <= 24);
        Check(s.ROW >= 1 && s.ROW <= 80);
        Check(s.salig >= 1 && s.salig <= 24 && s.sacol >= 1 && s.sacol <= 80);
        Check(s.E == 0 || s.E == 27);
        Check(std::memchr(s.SQC, 0, sizeof s.SQC) != nullptr);
        Check(s.E != 0 || s.SQC[0] == 0);
        Check(s.F >= 0 && s.F <= 15 && s.B >= 0 && s.B <= 15);
        Check(s.BOLD == 0 || s.BOLD == 1);
        Check(s.BLINK == 0 || s.BLINK == 1);
        Check(s.BOTTOM == 0 || (s.BOTTOM == 1 && s.LIG == 24)); // the caller's line 25
        Check(s.SCROLLED == 0 || s.SCROLLED == 1);
        Check(con.scr.cx >= 1 && con.scr.cx <= Screen::W);
        Check(con.scr.cy >= 1 && con.scr.cy <= Screen::H);
    }
    for (int x = 0; x < Screen::W; x++)
        Check(con.scr.at(x, Screen::H - 1) == (Cell{' ', 7}));
    Check(con.keys.empty());
    return 0;
}
