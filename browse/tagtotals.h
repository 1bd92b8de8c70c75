// The tag list's totals in the pane (full key set): how many tags, their
// size as the tag records carry it, how many are free, and about how long
// they take to download at the caller's speed.
#pragma once
#include <cstdint>

#include "radb/entries.h"

// Per cent added to the line's time for the transfer protocol's own bytes
// (blocks, acknowledgements, retries): the README names the same figure.
constexpr int kProtocolOverheadPercent = 10;

// Seconds to send `bytes` at `baud` bits per second: ten bits a byte (start,
// eight data bits, stop), plus the protocol's overhead, rounded up. 0 when
// baud is 0.
int64_t DownloadSeconds(int64_t bytes, uint32_t baud);

// Draws the whole pane (`whole`) or only the rows whose figures change with
// a removal.
void DrawTagTotals(const char* basepath, const TagTable& tags, bool whole);
