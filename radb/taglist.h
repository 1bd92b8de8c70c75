// taglist.ra in the current directory: 50-byte records, read at start and
// written back at the end.
#pragma once
#include "radb/entries.h"

constexpr int kTagRecord = 50;

// Loads up to MAX_TAGS tags; sets tags->NbTag. Returns 1 when the file cannot be
// opened, else 0.
int ReadTagList(TagTable* tags);
// Writes the first tags->NbTag tags, completed from their header records. Returns
// 0, or 1 when the list could not be written (the old list then stays).
int CompileTagList(const char* FileBasePath, const TagTable* tags);
