// taglist.ra in the current directory: 50-byte records, read at start and
// written back at the end.
#pragma once
#include <cstddef>

#include "radb/entries.h"

constexpr int kTagRecord = 50;

// Loads up to MAX_TAGS tags; sets tags->NbTag. Returns 0 after reading, 1
// when there is no list (no file, or a link or anything but a regular file
// at the name), 2 when a list is there but cannot be opened or read whole:
// then no tag is loaded, tags->NbTag keeps its value, the old list must not
// be replaced, and `why` gets its path and the reason.
int ReadTagList(TagTable* tags, char* why = nullptr, size_t whylen = 0);
// Writes the first tags->NbTag tags, completed from their header records. Returns
// 0, or 1 when the list could not be written (the old list then stays;
// errno says why).
int CompileTagList(const char* FileBasePath, const TagTable* tags);
