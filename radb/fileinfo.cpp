// Header records read one at a time by record number, for the file under
// the bar and for the tag list's totals.
#include "radb/fileinfo.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

#include "platform/dosfile.h"
#include "radb/fdb.h"
#include "radb/le.h"

namespace {

constexpr uint8_t kFreeBit = 4;

// One header file held open while records of the same area are read.
class HdrFile {
  public:
    // Moving to another area closes the previous header file. area_ is recorded even when OpenRead
    // fails, so a run of tags from one missing area tries the open once and then reads 0 bytes.
    bool Open(const char* base, int area) {
        char path[kAreaPathBuf];
        if (!AreaPath(path, sizeof path, base, area, FdbFile::kHeader)) return false;
        f_.reset(OpenRead(path));
        area_ = area;
        return static_cast<bool>(f_);
    }
    int area() const { return area_; }
    // The record's bytes (fewer at the end of the file); 0 when none.
    size_t Read(int16_t recno, uint8_t* rec) {
        if (!f_) return 0;
        // The cast undoes the sign of the stored index: record 40,000 is held as -25,536 and still
        // seeks to byte 7,760,000.
        off_t pos = static_cast<off_t>(static_cast<uint16_t>(recno)) * kHdrRecord;
        if (fseeko(f_.get(), pos, SEEK_SET) != 0) return 0;
        return std::fread(rec, 1, kHdrRecord, f_.get());
    }

  private:
    UniqueFile f_;
    // Outside the 16-bit range of tag areas, so the first tag always opens a file.
    int area_ = INT_MIN;
};

// GetPStr leaves dst alone when the length byte is missing, hence the explicit empty string.
void Field(le::Bytes r, size_t off, char* dst, size_t maxlen) {
    if (le::GetPStr(r, off, dst, maxlen) < 0) dst[0] = 0;
}

} // namespace

bool ReadFileDetails(const char* base, int area, int16_t recno, FileDetails* d) {
    std::memset(d, 0, sizeof *d);
    HdrFile h;
    if (!h.Open(base, area)) return false;
    uint8_t rec[kHdrRecord];
    size_t got = h.Read(recno, rec);
    le::Bytes r{rec, got};
    // Reaching byte 71 proves that the fields before it are complete; later ones may be missing
    // and then keep the zeros from the memset.
    if (!le::GetU8(r, 71, &d->Attr)) return false;
    Field(r, 0, d->Name, 12);
    le::GetI32(r, 13, &d->Size);
    Field(r, 21, d->Uploader, 35);
    le::GetU32(r, 57, &d->UploadDate);
    le::GetU32(r, 61, &d->FileDate);
    le::GetU32(r, 65, &d->LastDownload);
    le::GetI16(r, 69, &d->Downloads);
    // Only the password's length byte is looked at.
    uint8_t pwlen = 0;
    le::GetU8(r, 72, &pwlen);
    d->HasPassword = pwlen > 0;
    for (int k = 0; k < 5; k++)
        Field(r, 88 + 16 * static_cast<size_t>(k), d->Keywords[k], 15);
    le::GetU16(r, 168, &d->Cost);
    return true;
}

TagTotals SumTags(const char* base, const TagTable& tags) {
    TagTotals t;
    HdrFile h;
    const int n = tags.NbTag < 0 ? 0 : tags.NbTag > MAX_TAGS ? MAX_TAGS : tags.NbTag;
    for (int i = 0; i < n; i++) {
        const TagEntry& e = tags.entry[i];
        t.count++;
        // Neighbouring tags of one area share the open file; a list that alternates between areas
        // reopens it at each change.
        if (h.area() != e.Area) h.Open(base, e.Area);
        uint8_t rec[kHdrRecord];
        le::Bytes r{rec, h.Read(e.RecNo, rec)};
        uint32_t size = 0;
        uint8_t attr = 0;
        // The tag stays in count, but adds nothing to bytes or free.
        if (!le::GetU8(r, 71, &attr)) continue;
        le::GetU32(r, 13, &size);
        t.bytes += size;
        if (attr & kFreeBit) t.free++;
    }
    return t;
}

// For example, 0x586F73C0 splits into date 0x586F and time 0x73C0, giving "2024-03-15 14:30".
void FormatDosDate(uint32_t packed, char* out, bool with_time) {
    const unsigned date = packed >> 16, time = packed & 0xFFFF;
    const unsigned year = 1980 + (date >> 9), month = (date >> 5) & 15, day = date & 31;
    const unsigned hour = time >> 11, minute = (time >> 5) & 63;
    char m[3] = "??", dd[3] = "??", hh[3] = "??", mm[3] = "??";
    if (month >= 1 && month <= 12) std::snprintf(m, sizeof m, "%02u", month);
    if (day >= 1) std::snprintf(dd, sizeof dd, "%02u", day);
    if (hour < 24) std::snprintf(hh, sizeof hh, "%02u", hour);
    if (minute < 60) std::snprintf(mm, sizeof mm, "%02u", minute);
    if (with_time)
        std::snprintf(out, 17, "%04u-%s-%s %s:%s", year, m, dd, hh, mm);
    else
        std::snprintf(out, 17, "%04u-%s-%s", year, m, dd);
}
