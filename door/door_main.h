// The door's main flow: one call is one caller's visit, start to end.
#pragma once
#include <cstdint>
#include <functional>

#include "browse/layout.h"
#include "platform/settings.h"
#include "radb/entries.h"

struct DoorHost {
    const char* exe_path = nullptr; // the executable's resolved path (HomeDir, self-check)
    bool check_crc = true;
    // The executable has read the settings (TheSettings()) from its command
    // line and environment already; otherwise the visit reads them from
    // argv and the environment as it starts.
    bool settings_read = false;
    // Called when the call turns out local (no drop file, or baud 0) and
    // the console is no terminal: the executable makes standard input and
    // output the local console if they were kept for the caller's line and
    // are a terminal. True when the console is a terminal now.
    std::function<bool()> local_console;
};

// Runs the door with the command line's arguments (argv[0] is not read).
// Always returns 0, the door's exit code.
int door_main(int argc, const char* const* argv, const DoorHost& host);

// The lists a visit browses, as the main flow keeps them: the area's `n`
// files and their names, the tags and theirs.
struct VisitLists {
    NameSlot filenames[MAX_FILES];
    NameSlot tagnames[MAX_TAGS];
    FileEntry files[MAX_FILES];
    TagTable tags;
    int16_t n;
};

// The browsing step: the file list, and the tag list whenever the caller
// asks for it (E), until the file list ends otherwise; returns how it ended
// (Done, or NoDescFile). `basepath` is the file database's directory.
SelectionEnd Browsing(VisitLists& l, const char* basepath);
// Its two calls: the file list; the tag list, its names filled from the
// tags first.
SelectionEnd FileList(VisitLists& l, const char* basepath);
SelectionEnd TagList(VisitLists& l, const char* basepath);

// The closing banner's text.
extern const char* const kBanner;
