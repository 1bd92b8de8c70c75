// The description pane beside the file list.
#pragma once
#include <cstdint>

#include "radb/entries.h"

// Shows the long description of entry `index`. Returns 0, or 1 when the
// area's description file cannot be opened (nothing is drawn then).
int ShowDesc(int index, const FileEntry* files, int count, const char* basepath);

// The pane blanked, as every showing of a description begins.
void BlankPane();
// A description's text written into the pane's first `rows` rows as
// ShowDesc writes it. `buf` is a 750-byte buffer ending in at least 30
// zeros. With `mark`, a byte whose mark is nonzero is drawn in another
// colour: `colour(true)` is called where a marked run begins and
// `colour(false)` where it ends.
void WritePaneText(const uint8_t* buf, int rows, const uint8_t* mark, void (*colour)(bool));
constexpr int kPaneTextBuf = 750;
constexpr int kPaneTextMax = 720;

// File names and descriptions come from the file database, that is from
// uploaders: they are data, never terminal control. Every byte below 20h and
// 7Fh (DEL) is shown as a space on both screens: a caller's terminal would
// act on any of them (bell, backspace, tab, vertical tab, form feed, shift
// out and in, the AVATAR command and repeat bytes, ESC...). Bytes 80h-FFh
// are the PC character set's glyphs and are shown as they are. The pane
// gives CR, LF and NUL their own meaning before this mapping applies.
uint8_t SafeByte(uint8_t b);
// A name as it is drawn: SafeByte on every character, at most 12 characters.
// The stored name is left as it is. `out` holds 13 bytes.
void SafeName(char* out, const char* name);
