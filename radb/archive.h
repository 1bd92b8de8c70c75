// The contents of an archive the caller asks about: names, sizes and dates
// of its entries, from the headers alone. Nothing is extracted or written.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct ArchiveLimits {
    int max_entries = 1000;         // entries kept; one more is looked for
    int64_t max_bytes = 64LL << 20; // bytes read from the file
    int64_t max_nanos = 2000000000; // time spent reading, in nanoseconds
};

struct ArchiveItem {
    std::string name;  // as stored (at most kMaxItemName bytes): data, never codes
    int64_t size = -1; // -1: not stored in the header
    time_t mtime = 0;
    bool has_mtime = false;
    bool dir = false;
};

enum class ArchiveStatus {
    Listed,     // an archive: `items` is what could be read of it
    NotOnLine,  // no such file, not readable, or no regular file
    NotArchive, // a file, but none of the archive formats read here
    NoLister,   // the archive library could not be loaded
};

struct ArchiveListing {
    ArchiveStatus status = ArchiveStatus::NotOnLine;
    std::string format;             // "ZIP", "tar.gz", "7z"...
    std::vector<ArchiveItem> items; // in the archive's order
    bool more = false;              // more entries than max_entries
    bool cut = false;               // the byte or time bound ended the listing
    bool damaged = false;           // a header could not be read: the listing ends there
};

constexpr size_t kMaxItemName = 96;

// Lists the archive at `path` (a name of any case, as every file is found).
ArchiveListing ListArchive(const char* path, const ArchiveLimits& limits = {});
// The same on an open descriptor of a regular file, read from its start;
// the descriptor stays open.
ArchiveListing ListArchiveFd(int fd, const ArchiveLimits& limits = {});
