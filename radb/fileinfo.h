// A file's whole header record as the caller may see it: who uploaded it,
// its dates, keywords and cost, read again by record number. The record's
// password is never read into memory: only whether it has one.
#pragma once
#include <cstdint>

#include "radb/entries.h"

struct FileDetails {
    char Name[13];
    char Uploader[36];
    uint32_t UploadDate;   // DOS packed date (high 16 bits) and time
    uint32_t FileDate;     // same form
    uint32_t LastDownload; // same form; 0: never downloaded
    int16_t Downloads;
    int32_t Size;
    uint8_t Attr;
    uint16_t Cost;
    bool HasPassword;
    char Keywords[5][16];
};

// Reads record `recno` (an unsigned 16-bit index) of "<base>/hdr/fdb<area>.hdr".
// Returns false when the file cannot be opened or the record's attribute
// byte lies beyond its end; fields cut short read as zero.
bool ReadFileDetails(const char* base, int area, int16_t recno, FileDetails* d);

// The figures of a tag list as the tag records carry them: the sizes and
// free bits of the tags' header records (zero for a tag whose record cannot
// be read).
struct TagTotals {
    int count = 0;
    int64_t bytes = 0;
    int free = 0;
};
TagTotals SumTags(const char* base, const TagTable& tags);

// A DOS packed date and time as "YYYY-MM-DD HH:MM" (17 bytes with the NUL);
// a field out of range (month 0 or 13, hour 25...) shows as "??".
void FormatDosDate(uint32_t packed, char* out, bool with_time);
