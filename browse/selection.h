// The list browser: a window of names with a highlight bar, as the file list
// (mode 0) or the tag list (mode 1).
#pragma once
#include <cstdint>

#include "radb/entries.h"

int16_t Selection(NameSlot* list, int16_t count, int16_t width, int16_t col, int16_t line,
                  int16_t height, int16_t attr, int16_t barattr, uint8_t mode,
                  const char* basepath, FileEntry* files, TagTable* tags);
