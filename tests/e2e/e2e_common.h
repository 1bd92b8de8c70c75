// Shared set-up of the end-to-end tests: a small BBS with the door's own
// directory holding a copy of the built door, and screen comparison.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/avatar_screen.h"
#include "tests/support/pty_caller.h"
#include "tests/support/records.h"
#include "tests/support/vterm_screen.h"

struct E2eBbs {
    rec::BbsFixture bbs;
    std::string doordir;
    std::vector<rec::BbsFile> files;

    // `nfiles` files in area 1 with short descriptions; a start screen of
    // `ans` in the door's directory (none when empty).
    explicit E2eBbs(int nfiles = 25, const std::string& ans = std::string());
    // A door process set up for this BBS: RA, the node directory, port 1.
    void setup(DoorProcess& d, LineKind line, bool avatar, uint16_t baud = 38400);
};

// The file name under the bar on the caller's screen (the bar has a blue
// background), or "" when none shows.
std::string BarName(const VtermScreen& s);

// What a person sees of a cell: a blank shows only its background.
inline bool SameLook(Cell a, Cell b) {
    if (a.ch != b.ch) return false;
    if (a.ch == ' ' || a.ch == 0 || a.ch == 255) return (a.attr & 0x70) == (b.attr & 0x70);
    return (a.attr & 0x7F) == (b.attr & 0x7F);
}

// Rows [from, to] of both screens, cell for cell as they look; the first
// difference as a readable message, or empty when equal.
template <class A, class B>
std::string DiffRows(const A& caller, const B& local, int from, int to) {
    for (int r = from; r <= to; r++)
        for (int x = 0; x < 80; x++) {
            Cell c = caller.cell(x, r - 1), l = local.cell(x, r - 1);
            if (!SameLook(c, l)) {
                char buf[200];
                std::snprintf(buf, sizeof buf,
                              "row %d col %d: caller '%c' attr %02X, local '%c' attr %02X\n", r,
                              x + 1, c.ch, c.attr, l.ch, l.attr);
                return buf + std::string("caller: |") + caller.row_text(r) + "|\nlocal:  |" +
                       local.row_text(r) + "|";
            }
        }
    return {};
}
