// The file database header reader: the offered files of the current area.
#pragma once
#include <cstdint>

#include "radb/entries.h"

constexpr int kHdrRecord = 194;

// Fills files (MAX_FILES entries) from "<base>/hdr/fdb<Area>.hdr". Returns
// the number filled, 0..500, or -1 when the header file cannot be opened.
int16_t ReadFdb(const char* FileBasePath, FileEntry* files);
