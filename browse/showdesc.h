// The description pane beside the file list.
#pragma once
#include <cstdint>

#include "radb/entries.h"

// Shows the long description of entry `index`. Returns 0, or 1 when the
// area's description file cannot be opened (nothing is drawn then).
int ShowDesc(int index, const FileEntry* files, int count, const char* basepath);

// File names and descriptions come from the file database, that is from
// uploaders: they are data, never terminal control. A byte that a caller's
// terminal would act on (bell, backspace, tab, form feed, the AVATAR command
// and repeat bytes, ESC) is shown as a space; every other byte, PC glyphs
// included, is shown as it is. The pane gives CR, LF and NUL their own
// meaning before this mapping applies.
uint8_t SafeByte(uint8_t b);
// A name as it is drawn: SafeByte on every character, and CR and LF (which
// mean nothing in a name) as spaces too; at most 12 characters. The stored
// name is left as it is. `out` holds 13 bytes.
void SafeName(char* out, const char* name);
