// taglist.ra: read at start-up, written back whole at the end. The new list
// goes to a scratch file beside the old one and is renamed over it once it
// is on disk, so that the BBS always finds either the old list or the new
// one, never a list cut short.
#include "radb/taglist.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfile.h"
#include "radb/fdb.h"
#include "radb/le.h"

namespace {

constexpr const char* kTagFile = "taglist.ra";

// How the record index at offset 32 is counted on disk: 0 (the index
// itself) or 1 (index + 1, 0 meaning a tag without a record), from
// QRIX_TAGLIST_RECNO_BASE.
int RecNoBase() {
    const char* v = std::getenv("QRIX_TAGLIST_RECNO_BASE");
    return v && std::strcmp(v, "1") == 0 ? 1 : 0;
}

int16_t RecNoFromField(uint16_t field, int base) {
    if (base == 1) return field == 0 ? int16_t(-1) : static_cast<int16_t>(field - 1);
    return static_cast<int16_t>(field);
}

uint16_t FieldFromRecNo(int16_t recno, int base) {
    if (base == 1) return recno == -1 ? uint16_t(0) : static_cast<uint16_t>(static_cast<uint16_t>(recno) + 1);
    return static_cast<uint16_t>(recno);
}

// The fields that a tag's record takes from its header record; zero where
// the header file or the field cannot be read.
struct HdrFields {
    uint8_t str2len = 0;
    char str2[15] = {};
    uint8_t attr = 0;
    uint32_t size = 0;
    uint32_t date = 0;
    uint16_t v168 = 0;
};

HdrFields ReadHdrFields(const char* base, const TagEntry& t, bool norecord) {
    HdrFields h;
    if (norecord) return h;
    char path[PATH_MAX + 32];
    int w = std::snprintf(path, sizeof path, "%s/hdr/fdb%d.hdr", base, t.Area);
    if (w < 0 || static_cast<size_t>(w) >= sizeof path) return h;
    UniqueFile f(OpenRead(path));
    if (!f) return h;
    // The index is an unsigned 16-bit record number: records up to 65,535.
    off_t pos = static_cast<off_t>(static_cast<uint16_t>(t.RecNo)) * kHdrRecord;
    if (fseeko(f.get(), pos, SEEK_SET) != 0) return h;
    uint8_t rec[kHdrRecord];
    size_t got = std::fread(rec, 1, sizeof rec, f.get());
    le::Bytes r{rec, got};
    le::GetU32(r, 13, &h.size);
    le::GetU32(r, 61, &h.date);
    le::GetU8(r, 71, &h.attr);
    uint8_t len;
    if (le::GetU8(r, 72, &len)) {
        if (len > 15) len = 15;
        if (le::Fits(r.n, 73, len)) {
            h.str2len = len;
            std::memcpy(h.str2, rec + 73, len);
        }
    }
    le::GetU16(r, 168, &h.v168);
    return h;
}

void BuildRecord(const char* base, const TagEntry& t, int recbase, uint8_t* out) {
    le::Out o{out, static_cast<size_t>(kTagRecord)};
    std::memset(out, 0, kTagRecord);
    size_t nl = strnlen(t.Name, 12);
    le::PutU8(o, 0, static_cast<uint8_t>(nl));
    le::PutBytes(o, 1, t.Name, nl, 12);
    bool norecord = recbase == 1 && t.RecNo == -1;
    HdrFields h = ReadHdrFields(base, t, norecord);
    le::PutU8(o, 13, h.str2len);
    le::PutBytes(o, 14, h.str2, h.str2len, 15);
    le::PutU8(o, 29, h.attr);
    le::PutU16(o, 30, static_cast<uint16_t>(t.Area));
    le::PutU16(o, 32, FieldFromRecNo(t.RecNo, recbase));
    le::PutU32(o, 34, h.size);
    le::PutU32(o, 38, h.date);
    le::PutU32(o, 42, h.v168);
    // 46, 47 and the word at 48 stay zero.
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Replaces `target` (in the current directory) with `n` bytes, by way of a
// scratch file in the same directory. On any failure the old file stays.
bool ReplaceFile(const std::string& target, const uint8_t* data, size_t n) {
    std::string tmp;
    int fd = -1;
    for (int i = 0; i < 100 && fd < 0; i++) {
        tmp = "." + target + "." + std::to_string(getpid()) + "." + std::to_string(i);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The new list keeps the permissions of the one it replaces.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
    bool ok = WriteAll(fd, data, n) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the directory.
    int dfd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

int ReadTagList(TagTable* tags) {
    UniqueFile f(OpenRead(kTagFile));
    if (!f) return 1;
    uint8_t buf[MAX_TAGS * kTagRecord];
    size_t got = std::fread(buf, 1, sizeof buf, f.get());
    int base = RecNoBase();
    tags->NbTag = 0;
    while (tags->NbTag < MAX_TAGS) {
        size_t p = static_cast<size_t>(tags->NbTag) * kTagRecord;
        if (p >= got) break;
        size_t len = got - p < static_cast<size_t>(kTagRecord) ? got - p : kTagRecord;
        le::Bytes r{buf + p, len};
        TagEntry& t = tags->entry[tags->NbTag];
        std::memset(t.Name, 0, sizeof t.Name);
        le::GetPStr(r, 0, t.Name, 12);
        // A record cut short before its area or index: area 0, field 0.
        t.Area = 0;
        uint16_t field = 0;
        le::GetI16(r, 30, &t.Area);
        le::GetU16(r, 32, &field);
        t.RecNo = RecNoFromField(field, base);
        tags->NbTag++;
    }
    return 0;
}

int CompileTagList(const char* FileBasePath, const TagTable* tags) {
    const int n = tags->NbTag;
    int count = n < 0 ? 0 : n > MAX_TAGS ? MAX_TAGS : n;
    int base = RecNoBase();
    uint8_t buf[MAX_TAGS * kTagRecord];
    for (int i = 0; i < count; i++)
        BuildRecord(FileBasePath, tags->entry[i], base, buf + static_cast<size_t>(i) * kTagRecord);
    // An existing list of any case is the one replaced.
    std::string target = FindPath(kTagFile);
    if (target.find('/') != std::string::npos) target = kTagFile;
    return ReplaceFile(target, buf, static_cast<size_t>(count) * kTagRecord) ? 0 : 1;
}
