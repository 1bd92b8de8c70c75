// The area's header file, read once at start-up in large blocks and decoded
// record by record from the buffer.
#include "radb/fdb.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/dosfile.h"
#include "radb/le.h"

namespace {

constexpr uint8_t kNotOffered = 0x2B; // attribute bits 0, 1, 3 and 5
constexpr uint8_t kFreeBit = 4;
// A record index must fit the 16 bits that a tag stores, and 65,535 (all
// bits set) is the index of no record: records from there on could not be
// found again, and are not offered.
constexpr uint32_t kMaxRecords = 65535;
// Records read per block: about 64 KiB.
constexpr size_t kBlockRecords = 338;

} // namespace

static bool DecodeHdr(le::Bytes r, int32_t k, FileEntry* e) {
    uint8_t attr;
    if (!le::GetU8(r, 71, &attr)) return false;
    if (attr & kNotOffered) return false;
    std::memset(e->Name, 0, sizeof e->Name);
    if (le::GetPStr(r, 0, e->Name, 12) < 0) e->Name[0] = '\0';
    e->Free = static_cast<uint8_t>(attr & kFreeBit);
    e->RecNo = static_cast<int16_t>(static_cast<uint16_t>(k));
    // Fields of a last record cut short are zero; its description, none.
    e->Size = 0;
    e->FileDate = 0;
    e->Downloads = 0;
    e->DescPtr = -1;
    le::GetI32(r, 13, &e->Size);
    le::GetI32(r, 61, &e->FileDate);
    le::GetI16(r, 69, &e->Downloads);
    le::GetI32(r, 170, &e->DescPtr);
    return true;
}

bool AreaPath(char* out, size_t size, const char* base, int area, FdbFile which) {
    const char* format = which == FdbFile::kHeader ? "%s/hdr/fdb%d.hdr" : "%s/txt/fdb%d.txt";
    const int w = std::snprintf(out, size, format, base ? base : "", area);
    return w >= 0 && static_cast<size_t>(w) < size;
}

int16_t ReadFdb(const char* FileBasePath, FileEntry* files) {
    char path[kAreaPathBuf];
    if (!AreaPath(path, sizeof path, FileBasePath, Area, FdbFile::kHeader)) return -1;
    UniqueFile f(OpenRead(path));
    if (!f) return -1;

    uint8_t block[kBlockRecords * kHdrRecord];
    int16_t n = 0;
    uint32_t k = 0;
    bool eof = false;
    while (n < MAX_FILES && !eof && k < kMaxRecords) {
        size_t got = std::fread(block, 1, sizeof block, f.get());
        if (got < sizeof block) eof = true;
        for (size_t off = 0; off < got && n < MAX_FILES && k < kMaxRecords;
             off += kHdrRecord, k++) {
            size_t len = got - off < static_cast<size_t>(kHdrRecord) ? got - off : kHdrRecord;
            // The end of the file is found at a record's attribute byte.
            if (len <= 71) {
                eof = true;
                break;
            }
            if (DecodeHdr(le::Bytes{block + off, len}, static_cast<int32_t>(k), &files[n])) n++;
        }
    }
    return n;
}
