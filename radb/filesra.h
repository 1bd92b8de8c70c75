// files.ra, the BBS's file areas: where the files of an area lie on disk.
#pragma once
#include <string>

constexpr int kFilesRaRecord = 168;

enum class AreaDirResult {
    Found,    // `dir` holds the area's directory, mapped onto this system
    NoFile,   // files.ra cannot be opened (or is no regular file)
    NoRecord, // files.ra has no record for the area
};

// Looks up area `area` in "<bbsdir>/files.ra": the record whose area number
// (the 16-bit word at its start) equals it, not the record at its index.
// The directory field is a DOS path, mapped as every other path is; a
// trailing separator is dropped. Only whole records are read.
AreaDirResult AreaDirectory(const char* bbsdir, int area, std::string* dir);

// The BBS's directory as config.ra is looked for in it: RA mapped as a DOS
// path, without a trailing separator, or "." when RA is not set.
std::string BbsDirectory();
