// files.ra read record by record in blocks until the caller's area is found;
// the file is opened and closed within the look-up.
#include "radb/filesra.h"

#include <cstdio>

#include "platform/dosfile.h"
#include "platform/settings.h"
#include "radb/le.h"

namespace {

constexpr size_t kAreaNumber = 0;
constexpr size_t kDirectory = 46;
constexpr size_t kDirectoryMax = 40;
// Area numbers are 16-bit: a files.ra longer than that many records holds
// nothing the door could ask for.
constexpr long kMaxRecords = 65536;
constexpr size_t kBlockRecords = 256;

} // namespace

AreaDirResult AreaDirectory(const char* bbsdir, int area, std::string* dir) {
    std::string path = std::string(bbsdir ? bbsdir : ".") + "/files.ra";
    UniqueFile f(OpenRead(path.c_str()));
    if (!f) return AreaDirResult::NoFile;
    static_assert(kBlockRecords * kFilesRaRecord <= 64 * 1024);
    uint8_t block[kBlockRecords * kFilesRaRecord];
    long seen = 0;
    while (seen < kMaxRecords) {
        size_t got = std::fread(block, 1, sizeof block, f.get());
        // A last record cut short is no record.
        size_t whole = got / kFilesRaRecord;
        for (size_t k = 0; k < whole && seen < kMaxRecords; k++, seen++) {
            le::Bytes r{block + k * kFilesRaRecord, static_cast<size_t>(kFilesRaRecord)};
            uint16_t number = 0;
            le::GetU16(r, kAreaNumber, &number);
            if (number != static_cast<uint16_t>(area)) continue;
            char text[kDirectoryMax + 1];
            if (le::GetPStr(r, kDirectory, text, kDirectoryMax) < 0) text[0] = 0;
            std::string mapped = MapDosPath(text);
            while (mapped.size() > 1 && mapped.back() == '/')
                mapped.pop_back();
            *dir = mapped;
            return AreaDirResult::Found;
        }
        if (got < sizeof block) break;
    }
    return AreaDirResult::NoRecord;
}

std::string BbsDirectory() {
    const auto& ra = TheSettings().ra;
    std::string dir = MapDosPath(ra ? *ra : std::string("."));
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir;
}
