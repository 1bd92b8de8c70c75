// A caller's long random session over the whole door, run in this process:
// the main flow on a headless operator's console and a scripted line. Each
// time the door waits for a key, the caller's screen (libvterm for ANSI, the
// test AVATAR screen for AVATAR, fed every byte the door sent) is compared
// cell for cell with the operator's screen model on lines 1-24; then the
// next random key goes out. A visit the caller ends with q is followed by
// another until all keys are spent, the caller's terminal kept between them.
// `setting` runs before each visit, so that the same session can be run
// under another line mode (QRIX_OUTPUT, QRIX_CHARSET); `burst` makes some
// waits get several keys typed ahead at once.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "tests/support/avatar_screen.h"
#include "tests/support/records.h"
#include "tests/support/vterm_screen.h"

struct MirrorSession {
    bool avatar = false;
    std::vector<rec::BbsFile> files; // the files of area 1, the caller's area
    std::vector<std::string> tags;   // taglist.ra's records before the first visit
    std::string start_screen;        // tag.ans in the door's directory; none when empty
    std::string name = "Test Caller";
    std::string location = "Pty Town";
    uint32_t seed = 12;
    uint16_t baud = 38400;         // the drop file's speed
    long pace_bps = 0;             // the line's own speed (a paced line); 0: at once
    int keys = 2000;               // caller's keys in all visits
    std::function<void()> setting; // before each visit
    bool utf8 = false;             // the caller's ANSI terminal takes UTF-8 text
    int burst = 0;                 // per cent of waits answered with 2-10 keys at once
    bool blink = false;            // bit 7 (blink or a bright background) compared too
    // More of the caller's keys (bytes and weight), drawn beside the door's own.
    std::vector<std::pair<std::string, int>> extra_keys;
    // Run once the BBS is laid out (files.ra, archives beside the area...).
    std::function<void(rec::BbsFixture&)> prepare;
    // After a lone ? and the lone key that follows it, the operator's screen
    // is the one before the ?, cell for cell (the help window gives back
    // what it covered).
    bool help_gives_back = false;
    // The finding keys (the visit needs QRIX_KEYS=full to act on them):
    // search, new files, sort, and text typed at the prompt (letters, PC
    // letters, Backspace, Esc, control bytes and escape sequences).
    bool finding = false;
    std::string last_call;                    // "MM-DD-YY" in the drop file; none when empty
    std::function<void(const Screen&)> watch; // the operator's screen at each wait
};

struct MirrorOutcome {
    std::string failure; // the first difference, with the keys that led to it; empty: none
    int compared = 0;    // screen comparisons made
    int visits = 0;
    int keys_sent = 0;
    size_t bytes = 0;                         // sent to the caller in all visits
    std::string taglist;                      // taglist.ra as the last visit left it
    Screen first;                             // the operator's screen at the first wait for a key
    std::vector<std::pair<int, int>> cursors; // the caller's cursor (column, line) at each wait
    int helps_closed = 0;                     // help windows checked as given back
    // ANSI: at each wait, which cells of lines 1-24 show a colour that is
    // the terminal's default rather than one the door set, one letter a
    // cell: '.' none, 'f' the foreground of a character, 'b' the
    // background, 'B' both (a blank shows only its background).
    std::vector<std::string> defaults;
};

// The first wait and cell where two sessions of the same keys show the
// terminal's default colours differently; empty when they agree.
std::string DefaultColourDifference(const MirrorOutcome& a, const MirrorOutcome& b);

MirrorOutcome RunMirrorSession(const MirrorSession& s);

// The first cell of lines [from, to] that looks different on the caller's
// screen and the operator's (a blank shows only its background), as a
// readable message with both lines; empty when they agree.
std::string ScreenDifference(const VtermScreen& caller, const Screen& local, int from, int to);
std::string ScreenDifference(const AvatarScreen& caller, const Screen& local, int from, int to);
