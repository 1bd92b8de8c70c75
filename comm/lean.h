// The lean encoder for slow lines: from what the caller's screen shows now
// (rows 1-24, as far as it is known) to what the operator's screen shows,
// the fewest bytes it finds: cursor moves, colour codes where the colour
// changes, the changed characters, AVATAR repeat and clear area, ANSI erase
// to the end of the row. A function of its arguments alone: no line, no
// console, no setting is read, nothing is sent; the output sink
// (comm/linemode.cpp) decides when a frame goes out and sends its bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/screen.h"

// How far the encoder knows a cell of the caller's screen.
enum class LeanCell : uint8_t {
    kSure,   // it shows `cells` in colours the door set
    kBefore, // it shows what it did before (perhaps in the terminal's own
             // default colours): left alone until the door writes it
    kRedraw, // written by the door since: sent in the door's colours even
             // where it looks right already
};

// The caller's screen as the encoder knows it.
struct LeanScreen {
    static constexpr int kRows = 24;
    static constexpr int kCols = 80;
    Cell cells[kRows][kCols] = {};
    LeanCell state[kRows][kCols] = {};
    int x = 0, y = 0; // the cursor, 1-based; 0: not known
    int attr = -1;    // the colour (blink left out); -1: not known
};

// Rows 1-24 of `s` as the caller's screen, its cursor and colour not known:
// what the caller has after output that drew the same as the operator's,
// each cell in the state given.
LeanScreen LeanScreenOf(const Screen& s, LeanCell state = LeanCell::kSure);

// How the caller's terminal takes codes and text.
struct LeanCodes {
    bool avatar = false; // AVATAR codes, else ANSI
    bool utf8 = false;   // text as UTF-8, else PC bytes
};

// Where the frame leaves the caller: the cursor (0: wherever the cells
// left it) and the colour (-1: whichever the cells left).
struct LeanTarget {
    int x = 0, y = 0;
    int attr = -1;
};

// The bytes that turn the caller's screen `last` into rows 1-24 of `next`
// and then put the cursor and colour where `target` says. `after` (may be
// `last` itself) receives the caller's screen once the bytes are shown.
// With a budget, the frame stops at the first changed cell reached once
// that many bytes are out (the cells so far drawn, the rest left for a
// later frame, the target not yet reached); `whole` says whether it got
// to the end.
std::string LeanFrame(const LeanScreen& last, const Screen& next, const LeanTarget& target,
                      LeanCodes codes, LeanScreen* after, size_t budget = SIZE_MAX,
                      bool* whole = nullptr);
