// Every offered record of an area's header file, read in large blocks and
// decoded field by field, and the description file mapped once.
#include "radb/areafiles.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfile.h"
#include "radb/fdb.h"
#include "radb/le.h"

namespace {

constexpr uint8_t kNotOffered = 0x2B; // attribute bits 0, 1, 3 and 5
// A mask rather than a bit number: 4 is bit 2, which kNotOffered leaves out, so a free file is
// still offered.
constexpr uint8_t kFreeBit = 4;
constexpr size_t kBlockRecords = 338; // about 64 KiB a read

// Leaves `e` untouched when it returns false, so Read can offer the same slot to the next record.
bool Decode(le::Bytes r, uint32_t k, AreaFile* e) {
    uint8_t attr;
    if (!le::GetU8(r, 71, &attr) || (attr & kNotOffered)) return false;
    std::memset(e, 0, sizeof *e);
    if (le::GetPStr(r, 0, e->Name, 12) < 0) e->Name[0] = '\0';
    e->Free = static_cast<uint8_t>(attr & kFreeBit);
    // `k` counts the skipped records too, so this is the position in the header file, not the
    // index in `files_`.
    e->RecNo = static_cast<uint16_t>(k);
    // Negative means no description: Read gives such a record no end of its own, and DescMap::Text
    // returns 0 for it.
    e->DescPtr = -1;
    le::GetI32(r, 13, &e->Size);
    le::GetU32(r, 57, &e->Uploaded);
    le::GetI32(r, 61, &e->FileDate);
    le::GetI16(r, 69, &e->Downloads);
    le::GetI32(r, 170, &e->DescPtr);
    e->DescEnd = INT32_MAX;
    return true;
}

} // namespace

AreaFiles::~AreaFiles() {
    Clear();
}

void AreaFiles::Clear() {
    std::free(files_);
    files_ = nullptr;
    count_ = 0;
}

// Pointers to earlier records die here, since the old array is freed first. When the result is
// false the list is empty, never half filled.
bool AreaFiles::Read(const char* FileBasePath) {
    Clear();
    char path[kAreaPathBuf];
    if (!AreaPath(path, sizeof path, FileBasePath, Area, FdbFile::kHeader)) return false;
    UniqueFile f(OpenRead(path));
    if (!f) return false;
    // Room for the records the file can hold, never more than the limit.
    struct stat st;
    long long records = kMaxAreaFiles;
    // The extra one makes room for a last record cut short: ten whole records and a piece give 11
    // slots. If fstat fails, the limit stands.
    if (fstat(fileno(f.get()), &st) == 0)
        records = std::min<long long>(records, st.st_size / kHdrRecord + 1);
    if (records < 1) records = 1;
    files_ = static_cast<AreaFile*>(std::malloc(static_cast<size_t>(records) * sizeof(AreaFile)));
    if (!files_) return false;

    // Shared by all calls, so two reads must not run at once. It holds whole records, so none is
    // split between two blocks.
    static uint8_t block[kBlockRecords * kHdrRecord];
    uint32_t k = 0;
    bool eof = false;
    // `k` bounds the records looked at and `count_` the slots filled, which matters if the file
    // grows after fstat.
    while (!eof && k < static_cast<uint32_t>(kMaxAreaFiles) && count_ < records) {
        // A read error also gives a short count, so it ends the list like the end of the file and
        // keeps what was decoded.
        size_t got = std::fread(block, 1, sizeof block, f.get());
        if (got < sizeof block) eof = true;
        for (size_t off = 0;
             off < got && k < static_cast<uint32_t>(kMaxAreaFiles) && count_ < records;
             off += kHdrRecord, k++) {
            size_t len = std::min(got - off, static_cast<size_t>(kHdrRecord));
            if (len <= 71) { // the end of the file is found at an attribute byte
                eof = true;
                break;
            }
            if (Decode(le::Bytes{block + off, len}, k, &files_[count_])) count_++;
        }
    }

    // Each description runs up to the next larger pointer of an offered
    // record: the pointers sorted once, each end found by a binary search.
    int32_t* ptrs = static_cast<int32_t*>(std::malloc(static_cast<size_t>(count_ + 1) * 4));
    // The spare element above keeps an empty list from asking for zero bytes, where malloc may
    // return null without having failed.
    if (!ptrs) {
        Clear();
        return false;
    }
    for (int i = 0; i < count_; i++)
        ptrs[i] = files_[i].DescPtr;
    std::sort(ptrs, ptrs + count_);
    for (int i = 0; i < count_; i++) {
        int32_t own = files_[i].DescPtr;
        if (own < 0) continue;
        // Equal pointers are passed over, so records sharing a description get the same end. With
        // -1, 0, 300, 300, 900, the record at 0 ends at 300, both at 300 end at 900, and the one
        // at 900 keeps INT32_MAX.
        const int32_t* next = std::upper_bound(ptrs, ptrs + count_, own);
        files_[i].DescEnd = next == ptrs + count_ ? INT32_MAX : *next;
    }
    std::free(ptrs);
    return true;
}

DescMap::~DescMap() {
    Clear();
}

void DescMap::Clear() {
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    path_.clear();
}

// True means the file was opened and measured, not that bytes are mapped: with an empty file or a
// failed mmap `data_` stays null and Text returns 0.
bool DescMap::Map(const char* FileBasePath) {
    Clear();
    char path[kAreaPathBuf];
    if (!AreaPath(path, sizeof path, FileBasePath, Area, FdbFile::kDescriptions)) return false;
    int fd = OpenRegular(path);
    if (fd < 0) return false;
    path_ = FindPath(path);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    // Pointers are 32-bit: bytes past 2 GiB are no description's.
    size_t size = static_cast<size_t>(std::min<long long>(st.st_size, INT32_MAX));
    if (size > 0) {
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            data_ = static_cast<const uint8_t*>(p);
            size_ = size;
        }
    }
    ::close(fd);
    return true;
}

// Compares sizes alone, so a rewrite of equal length does not cause a new mapping. When it does
// map again, pointers handed out by Text become invalid.
void DescMap::Refresh() {
    if (path_.empty()) return;
    struct stat st;
    const long long want = data_ ? static_cast<long long>(size_) : 0;
    // Both sides are capped alike, otherwise a file over 2 GiB would be mapped again on every
    // call.
    if (stat(path_.c_str(), &st) == 0 && std::min<long long>(st.st_size, INT32_MAX) == want) return;
    // Copied because Clear empties `path_`. If the file cannot be opened again, `path_` stays
    // empty and later calls do nothing until Map succeeds in opening it.
    const std::string path = path_;
    Clear();
    // The same file again, by the name it was found under.
    int fd = OpenRegular(path.c_str());
    if (fd < 0) return;
    path_ = path;
    if (fstat(fd, &st) == 0) {
        size_t size = static_cast<size_t>(std::min<long long>(st.st_size, INT32_MAX));
        void* p = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        if (p != MAP_FAILED) {
            data_ = static_cast<const uint8_t*>(p);
            size_ = size;
        }
    }
    ::close(fd);
}

// The text points into the mapping and has no terminator, so callers must use the returned length.
// With ptr 300, end 900, 700 bytes mapped and max 256, the stop is 700 and 256 bytes remain; a NUL
// 40 bytes in makes it 40.
size_t DescMap::Text(int32_t ptr, int32_t end, size_t max, const uint8_t** text) const {
    *text = data_;
    if (!data_ || ptr < 0 || static_cast<size_t>(ptr) >= size_) return 0;
    size_t stop = end < 0 ? size_ : std::min(size_, static_cast<size_t>(end));
    if (stop <= static_cast<size_t>(ptr)) return 0;
    size_t n = std::min(stop - static_cast<size_t>(ptr), max);
    *text = data_ + ptr;
    const void* nul = std::memchr(*text, 0, n);
    if (nul) n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - *text);
    return n;
}
