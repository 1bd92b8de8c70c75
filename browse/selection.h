// The list browser: a window of names with a highlight bar, as the file list
// (mode 0) or the tag list (mode 1).
#pragma once
#include <cstdint>

#include "browse/layout.h"
#include "radb/entries.h"

// Browses the first `count` names of `list` in the window `layout` (one of
// kFileListLayout, kTagListLayout).
SelectionEnd Selection(NameSlot* list, int16_t count, const ListLayout& layout,
                       const char* basepath, FileEntry* files, TagTable* tags);
