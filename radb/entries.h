// The records the file database and the tag list are read into and written
// from, the tables' capacities, and the caller's current file area. The
// tables themselves belong to the main flow.
#pragma once
#include <cstdint>

constexpr int MAX_FILES = 500;
constexpr int MAX_TAGS = 100;

extern int16_t Area; // the caller's current file area

// One offered file of the current area.
struct FileEntry {
    char Name[13];
    uint8_t Free;   // attribute bit 2 as masked (0 or 4)
    uint8_t Tagged; // set by the browser only
    int16_t Downloads;
    int16_t RecNo; // record index in the header file, skipped records counted
    int32_t Size;
    int32_t FileDate;
    int32_t DescPtr; // offset of the long description; negative for none
};

// One tagged file.
struct TagEntry {
    char Name[13];
    int16_t Area;
    int16_t RecNo;
};

// The TagEntry table and its count, kept together so that the two always
// travel as one: entries at and beyond NbTag are not valid tags.
struct TagTable {
    TagEntry entry[MAX_TAGS];
    int16_t NbTag;

    TagEntry& operator[](int i) { return entry[i]; }
    const TagEntry& operator[](int i) const { return entry[i]; }
};

// A slot of a name list shown by the browser.
typedef char NameSlot[13];

// Area back to the value the door starts with.
void ResetArea();
