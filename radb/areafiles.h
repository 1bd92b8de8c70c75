// Every offered file of an area, for the views that look past the first
// 500 (search, new files): the fields they compare, sort and show, and the
// area's description file mapped for reading.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "radb/entries.h"

// A record index fits the 16 bits a tag stores; 65,535 is no record.
constexpr int kMaxAreaFiles = 65535;

// One offered record of the header file.
struct AreaFile {
    char Name[13];
    uint8_t Free; // attribute bit 2 as masked (0 or 4)
    int16_t Downloads;
    uint16_t RecNo; // record index in the header file, skipped records counted
    int32_t Size;
    int32_t FileDate;
    uint32_t Uploaded; // DOS packed date (high 16 bits) and time (low 16)
    int32_t DescPtr;   // negative for none
    // Where the description ends: the next larger pointer of an offered
    // record, or INT32_MAX when none is larger (the file's end bounds it).
    int32_t DescEnd;
};

// The offered records of "<base>/hdr/fdb<Area>.hdr", in file order, the same
// records and fields ReadFdb takes, up to kMaxAreaFiles of them.
class AreaFiles {
  public:
    AreaFiles() = default;
    ~AreaFiles();
    AreaFiles(const AreaFiles&) = delete;
    AreaFiles& operator=(const AreaFiles&) = delete;

    // Reads the area; false when the header file cannot be opened or the
    // memory for it cannot be had (then empty).
    bool Read(const char* FileBasePath);
    void Clear();

    int Count() const { return count_; }
    const AreaFile& operator[](int i) const { return files_[i]; }

  private:
    AreaFile* files_ = nullptr;
    int count_ = 0;
};

// The area's description file "<base>/txt/fdb<Area>.txt", mapped read-only
// once, so that a search reads it from memory (file-backed pages, not the
// door's own).
class DescMap {
  public:
    DescMap() = default;
    ~DescMap();
    DescMap(const DescMap&) = delete;
    DescMap& operator=(const DescMap&) = delete;

    // Maps the file; false when it cannot be opened (an empty file maps as
    // no bytes and is true).
    bool Map(const char* FileBasePath);
    void Clear();

    // The text of a description as the pane shows it: from `ptr` up to
    // `end` (or the file's end), at most `max` bytes, cut at a NUL byte.
    // Returns the length; *text points into the mapping.
    size_t Text(int32_t ptr, int32_t end, size_t max, const uint8_t** text) const;
    size_t Size() const { return size_; }
    // A mapped file cut short under the door would fault at the first page
    // past its new end: the file's length is looked at again (a stat, no
    // read) and a file of another length mapped afresh. Before each search.
    void Refresh();

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    std::string path_; // the file on disk, as found
};
