// The details of the file under the bar, drawn in the pane with V in the
// full key set: its header record as the caller may see it, and the
// contents of its archive, which PgUp and PgDn scroll while they show.
#pragma once
#include <cstdint>

#include "radb/archive.h"
#include "radb/entries.h"
#include "radb/fileinfo.h"

class DetailsPane {
  public:
    bool open() const { return open_; }
    // Reads the file's record (from the area's header file under `basepath`)
    // and its archive (found through files.ra), and draws both in the pane.
    void Open(const char* basepath, const FileEntry& f);
    // The listing a page on (`pages` 1) or back (-1); false when it cannot
    // move.
    bool Scroll(int pages);
    void Close() { open_ = false; }

  private:
    void DrawListing();
    bool open_ = false;
    FileDetails d_{};
    ArchiveListing listing_;
    int first_row_ = 0; // pane row of the first listed entry
    int top_ = 0;       // index of the entry on that row
};

// Where a file of the current area lies on disk: its area's directory from
// files.ra in the BBS's directory (the one RA names) and its name. Empty
// when files.ra has no such area or no directory for it.
std::string FilePathOnDisk(const char* name);
