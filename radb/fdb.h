// The file database: where an area's files are, and the header reader (the
// offered files of the current area).
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

#include "radb/entries.h"

constexpr int kHdrRecord = 194;

// An area's two files in the file database.
enum class FdbFile : uint8_t {
    kHeader,       // <base>/hdr/fdb<area>.hdr, the file records
    kDescriptions, // <base>/txt/fdb<area>.txt, the long descriptions
};
// Room for any area's path.
constexpr size_t kAreaPathBuf = PATH_MAX + 32;
// The path of area `area`'s file `which` under the file database `base` (a
// null base is an empty one), into `out` of `size` bytes; false when it does
// not fit.
bool AreaPath(char* out, size_t size, const char* base, int area, FdbFile which);

// Fills files (MAX_FILES entries) from "<base>/hdr/fdb<Area>.hdr". Returns
// the number filled, 0..500, or -1 when the header file cannot be opened.
int16_t ReadFdb(const char* FileBasePath, FileEntry* files);
