// taglist.ra: read at start-up, written back whole at the end. The new list
// goes to a scratch file beside the old one and is renamed over it once it
// is on disk, so that the BBS always finds either the old list or the new
// one, never a list cut short; a directory that takes no new file gets the
// list rewritten in place, with the same promise, unless the list has more
// than one name. A symbolic link at the name is never followed: it is no
// list, and the new list replaces it.
#include "radb/taglist.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfile.h"
#include "platform/settings.h"
#include "radb/fdb.h"
#include "radb/le.h"

namespace {

constexpr const char* kTagFile = "taglist.ra";

// How the record index at offset 32 is counted on disk: 0 (the index
// itself) or 1 (index + 1, 0 meaning a tag without a record), from
// QRIX_TAGLIST_RECNO_BASE.
int RecNoBase() {
    return TheSettings().taglist_recno_base;
}

int16_t RecNoFromField(uint16_t field, int base) {
    if (base == 1) return field == 0 ? int16_t(-1) : static_cast<int16_t>(field - 1);
    return static_cast<int16_t>(field);
}

uint16_t FieldFromRecNo(int16_t recno, int base) {
    if (base == 1)
        return recno == -1 ? uint16_t(0) : static_cast<uint16_t>(static_cast<uint16_t>(recno) + 1);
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
    char path[kAreaPathBuf];
    if (!AreaPath(path, sizeof path, base, t.Area, FdbFile::kHeader)) return h;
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

bool WriteAll(int fd, const uint8_t* p, size_t n, off_t at) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        at += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// An exclusive scratch file beside `target` under a name nobody can guess
// (".taglist.ra." and 12 random letters), created with the process's
// default mode. -1 when the directory takes none.
int CreateScratch(const std::string& target, std::string& tmp) {
    static const char kAlpha[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; attempt++) {
        uint8_t rnd[12];
        if (getrandom(rnd, sizeof rnd, 0) != static_cast<ssize_t>(sizeof rnd)) return -1;
        tmp = "." + target + ".";
        for (uint8_t b : rnd)
            tmp += kAlpha[b % (sizeof kAlpha - 1)];
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST && errno != EINTR) return -1;
    }
    return -1;
}

// Replaces `target` (in the current directory) with `n` bytes, by way of a
// scratch file in the same directory. On any failure the old file stays.
bool ReplaceFile(const std::string& target, const uint8_t* data, size_t n) {
    std::string tmp;
    int fd = CreateScratch(target, tmp);
    if (fd < 0) return false;
    // The new list keeps at most the read and write permissions of the
    // regular file it replaces; a link or anything else there lends none.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 0666);
    bool ok = WriteAll(fd, data, n, 0) && ::fsync(fd) == 0;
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

// The file itself rewritten, for a directory that takes no new file while
// the list in it may be written. Never through a link, symbolic or hard,
// and never leaving a list cut short: the part beyond the old end is
// written first (and cut off again if it fails), then the old bytes are
// overwritten (and put back if that fails), then the rest is cut off.
bool RewriteInPlace(const std::string& target, const uint8_t* data, size_t n) {
    int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file with another name elsewhere is not this directory's list to
    // write: rewriting it would change that other file too.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_nlink > 1) {
        ::close(fd);
        return false;
    }
    const size_t old = static_cast<size_t>(st.st_size);
    const size_t common = old < n ? old : n;
    uint8_t saved[MAX_TAGS * kTagRecord];
    bool ok = true;
    if (common > 0) {
        int rfd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        ssize_t got = rfd >= 0 ? ::pread(rfd, saved, common, 0) : -1;
        if (rfd >= 0) ::close(rfd);
        ok = got == static_cast<ssize_t>(common);
    }
    if (ok && n > old) {
        ok = WriteAll(fd, data + old, n - old, static_cast<off_t>(old)) && ::fdatasync(fd) == 0;
        if (!ok) {
            int rc = ftruncate(fd, st.st_size); // the old length back
            (void)rc;
        }
    }
    if (ok) {
        ok = WriteAll(fd, data, common, 0) && ::fdatasync(fd) == 0;
        if (!ok) {
            // Best effort: the old bytes back, the old length back.
            if (WriteAll(fd, saved, common, 0) && ftruncate(fd, st.st_size) == 0) ::fsync(fd);
        }
    }
    if (ok && n < old) ok = ftruncate(fd, static_cast<off_t>(n)) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
}

} // namespace

int ReadTagList(TagTable* tags, char* why, size_t whylen) {
    if (why && whylen) why[0] = 0;
    // Never through a link, never blocked by a FIFO: only a regular file at
    // the name is a list.
    int fd = OpenRegular(kTagFile, true);
    if (fd == kNotRegular) return 1;
    if (fd < 0 && errno == ENOENT) return 1;
    const char* reason = nullptr;
    uint8_t buf[MAX_TAGS * kTagRecord];
    size_t got = 0;
    if (fd < 0) {
        reason = std::strerror(errno);
    } else {
        struct stat st;
        const bool sized = fstat(fd, &st) == 0;
        while (got < sizeof buf) {
            ssize_t r = ::read(fd, buf + got, sizeof buf - got);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                reason = std::strerror(errno);
                break;
            }
            if (r == 0) break;
            got += static_cast<size_t>(r);
        }
        ::close(fd);
        // A file that ends before its own size was cut while being read.
        if (!reason && sized && st.st_size > 0 &&
            got < (static_cast<uint64_t>(st.st_size) < sizeof buf ? static_cast<size_t>(st.st_size)
                                                                  : sizeof buf))
            reason = "it ended before its size while being read";
    }
    if (reason) {
        if (why && whylen) {
            char cwd[PATH_MAX];
            std::string at = FindPath(kTagFile);
            if (getcwd(cwd, sizeof cwd)) at = std::string(cwd) + "/" + at;
            std::snprintf(why, whylen, "%s: %s", at.c_str(), reason);
        }
        return 2;
    }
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
    const size_t bytes = static_cast<size_t>(count) * kTagRecord;
    if (ReplaceFile(target, buf, bytes)) return 0;
    // errno says why: the new file's failure, unless there was a list to
    // rewrite in place and that failed too.
    const int first = errno;
    if (RewriteInPlace(target, buf, bytes)) return 0;
    if (errno == ENOENT || errno == 0) errno = first;
    return 1;
}
