// The door's shared state: the four globals and the records that every
// subsystem passes around. The tables themselves belong to the main flow.
#pragma once
#include <cstdint>

constexpr int MAX_FILES = 500;
constexpr int MAX_TAGS = 100;

extern int16_t PORT;      // FOSSIL port, 0-based; -1 local mode
extern int16_t Area;      // the caller's current file area
extern int16_t NbTag;     // valid entries at the front of the TagEntry table
extern uint8_t AVT_MODE;  // nonzero: AVATAR codes to the caller; zero: ANSI

// One offered file of the current area.
struct FileEntry {
    char Name[13];
    uint8_t Free;       // attribute bit 2 as masked (0 or 4)
    uint8_t Tagged;     // set by the browser only
    int16_t Downloads;
    int16_t RecNo;      // record index in the header file, skipped records counted
    int32_t Size;
    int32_t FileDate;
    int32_t DescPtr;    // offset of the long description; negative for none
};

// One tagged file.
struct TagEntry {
    char Name[13];
    int16_t Area;
    int16_t RecNo;
};

// A slot of a name list shown by the browser.
typedef char NameSlot[13];

// Back to the values the door starts with (each run, and each test).
void ResetGlobals();
