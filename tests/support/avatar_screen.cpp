/*
 * Translates AVATAR commands into ANSI sequences and feeds them, along with the plain text, to one
 * terminal emulator that holds the cells and the cursor. The state machine takes a byte at a time
 * and keeps its state, command and arguments in members, so a command may be split between two
 * calls. The current attribute is remembered because clearing an area paints in another one and
 * must return to it.
 */
#include "tests/support/avatar_screen.h"
#include <cstdio>

namespace {
// PC colours have blue in bit 0 and red in bit 2, ANSI the reverse, so those bits swap: PC 1
// (blue) becomes 4.
const int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Each sequence starts with a reset so that an earlier bold does not linger. Attribute 0x1E gives
// "0;1;33;44": bold yellow on blue. Bit 7 is not translated.
std::string Sgr(int attr) {
    char b[40];
    std::snprintf(b, sizeof b, "\x1b[0;%s%d;%dm", (attr & 8) ? "1;" : "", 30 + kPcToAnsi[attr & 7],
                  40 + kPcToAnsi[(attr >> 4) & 7]);
    return b;
}

// Arguments each ^V command takes.
int ArgCount(unsigned char cmd) {
    // An answer of 0 sends the machine straight back to text, so an unknown command swallows only
    // its own code.
    switch (cmd) {
    case 0x01:
        return 1; // attribute
    case 0x08:
        return 2; // row, column
    case 0x0C:
        return 3; // clear area: attribute, rows, columns
    default:
        return 0;
    }
}
} // namespace

void AvatarScreen::feed(std::string_view bytes) {
    for (unsigned char c : bytes) {
        switch (state_) {
        case 0:
            if (c == 0x16) {
                state_ = 1;
            } else if (c == 0x19) {
                // Repeat: the character, then how many times.
                state_ = 3;
                args_.clear();
            } else if (c == 0x0C) {
                attr_ = 3;
                emit("\x1b[0m\x1b[2J\x1b[H");
                emit(Sgr(attr_));
            } else {
                vt_.feed(std::string_view(reinterpret_cast<const char*>(&c), 1));
            }
            break;
        case 1:
            cmd_ = c;
            args_.clear();
            // A command without arguments ends here, and a cursor move goes out at once: 0x05
            // picks index 2, the D of cursor left.
            state_ = ArgCount(c) ? 2 : 0;
            // The cursor a cell up, down, left or right, stopping at the edges.
            if (c >= 0x03 && c <= 0x06) emit(std::string("\x1b[") + "ABDC"[c - 3]);
            break;
        case 3:
            args_ += static_cast<char>(c);
            if (args_.size() < 2) break;
            state_ = 0;
            // The count is read as unsigned, 0 to 255; a zero prints nothing.
            vt_.feed(std::string(static_cast<unsigned char>(args_[1]), args_[0]));
            break;
        case 2:
            args_ += static_cast<char>(c);
            if (static_cast<int>(args_.size()) < ArgCount(cmd_)) break;
            state_ = 0;
            if (cmd_ == 0x01) {
                attr_ = static_cast<unsigned char>(args_[0]) & 0x7F;
                emit(Sgr(attr_));
            } else if (cmd_ == 0x08) {
                char b[32];
                std::snprintf(b, sizeof b, "\x1b[%d;%dH", static_cast<unsigned char>(args_[0]),
                              static_cast<unsigned char>(args_[1]));
                emit(b);
            } else if (cmd_ == 0x0C) {
                // Blank the area from the cursor in the given attribute; the
                // cursor stays where it was.
                int a = static_cast<unsigned char>(args_[0]);
                int rows = static_cast<unsigned char>(args_[1]);
                int cols = static_cast<unsigned char>(args_[2]);
                // Read before the loop below moves the cursor; these are the positions restored at
                // the end.
                int x = vt_.cursor_x(), y = vt_.cursor_y();
                emit(Sgr(a));
                for (int r = 0; r < rows; r++) {
                    char b[32];
                    std::snprintf(b, sizeof b, "\x1b[%d;%dH", y + r, x);
                    emit(b);
                    emit(std::string(static_cast<size_t>(cols), ' '));
                }
                char b[32];
                std::snprintf(b, sizeof b, "\x1b[%d;%dH", y, x);
                emit(b);
                emit(Sgr(attr_));
            }
            break;
        }
    }
}
