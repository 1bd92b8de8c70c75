// Archive headers through libarchive, which knows the formats (ZIP, LHA,
// RAR, 7z, tar, and tar or a single file under gzip, bzip2 or xz) and
// is fuzzed upstream: none of them is parsed here. Only the decompressors
// built into the library are enabled, never one that would start another
// program. The file is read through our own callbacks, which count the
// bytes and the time and end the reading at either bound; entry data is
// skipped, never extracted. The library is loaded the first time a caller
// asks for a listing, not when the door starts: it brings in much (its XML
// and Unicode libraries among others) that a visit without a listing never
// needs.
#include "radb/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <dlfcn.h>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfile.h"

namespace {

// The library's functions the listing calls, looked up once.
#define QRIX_ARCHIVE_CALLS(X)                                                                      \
    X(archive_read_new)                                                                            \
    X(archive_read_free)                                                                           \
    X(archive_read_support_format_zip)                                                             \
    X(archive_read_support_format_lha)                                                             \
    X(archive_read_support_format_rar)                                                             \
    X(archive_read_support_format_rar5)                                                            \
    X(archive_read_support_format_7zip)                                                            \
    X(archive_read_support_format_tar)                                                             \
    X(archive_read_support_format_raw)                                                             \
    X(archive_read_support_filter_gzip)                                                            \
    X(archive_read_support_filter_bzip2)                                                           \
    X(archive_read_support_filter_xz)                                                              \
    X(archive_read_set_read_callback)                                                              \
    X(archive_read_set_seek_callback)                                                              \
    X(archive_read_set_skip_callback)                                                              \
    X(archive_read_set_callback_data)                                                              \
    X(archive_read_open1)                                                                          \
    X(archive_read_next_header)                                                                    \
    X(archive_set_error)                                                                           \
    X(archive_format)                                                                              \
    X(archive_filter_count)                                                                        \
    X(archive_filter_code)                                                                         \
    X(archive_entry_pathname)                                                                      \
    X(archive_entry_pathname_utf8)                                                                 \
    X(archive_entry_size_is_set)                                                                   \
    X(archive_entry_size)                                                                          \
    X(archive_entry_mtime_is_set)                                                                  \
    X(archive_entry_mtime)                                                                         \
    X(archive_entry_filetype)

struct Lib {
#define QRIX_FIELD(name) decltype(&::name) name = nullptr;
    QRIX_ARCHIVE_CALLS(QRIX_FIELD)
#undef QRIX_FIELD
    bool ok = false;
};

// nullptr when the library cannot be loaded (or lacks a function).
const Lib* TheLib() {
    static const Lib lib = [] {
        Lib l;
        void* h = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
        if (!h) return l;
        bool all = true;
#define QRIX_LOOK(name)                                                                            \
    l.name = reinterpret_cast<decltype(&::name)>(dlsym(h, #name));                                 \
    all = all && l.name != nullptr;
        QRIX_ARCHIVE_CALLS(QRIX_LOOK)
#undef QRIX_LOOK
        l.ok = all;
        return l;
    }();
    return lib.ok ? &lib : nullptr;
}

const Lib& L() {
    return *TheLib();
}

int64_t Nanos() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Source {
    int fd;
    ArchiveLimits limits;
    int64_t start;
    int64_t read = 0;
    bool over = false; // a bound was reached
    uint8_t buf[64 * 1024];

    bool Over() {
        if (read >= limits.max_bytes || Nanos() - start >= limits.max_nanos) over = true;
        return over;
    }
};

la_ssize_t ReadCb(struct archive* a, void* data, const void** out) {
    Source* s = static_cast<Source*>(data);
    if (s->Over()) {
        L().archive_set_error(a, EFBIG, "bound reached");
        return -1;
    }
    int64_t room = s->limits.max_bytes - s->read;
    size_t want = sizeof s->buf;
    if (room < static_cast<int64_t>(want)) want = static_cast<size_t>(room);
    for (;;) {
        ssize_t got = ::read(s->fd, s->buf, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            L().archive_set_error(a, errno, "read error");
            return -1;
        }
        s->read += got;
        *out = s->buf;
        return got;
    }
}

la_int64_t SeekCb(struct archive*, void* data, la_int64_t offset, int whence) {
    Source* s = static_cast<Source*>(data);
    off_t r = ::lseek(s->fd, static_cast<off_t>(offset), whence);
    return r < 0 ? ARCHIVE_FATAL : static_cast<la_int64_t>(r);
}

la_int64_t SkipCb(struct archive*, void* data, la_int64_t request) {
    Source* s = static_cast<Source*>(data);
    off_t here = ::lseek(s->fd, 0, SEEK_CUR);
    if (here < 0 || request <= 0) return 0;
    off_t to = ::lseek(s->fd, static_cast<off_t>(request), SEEK_CUR);
    return to < 0 ? 0 : static_cast<la_int64_t>(to - here);
}

// The formats looked for first: archives, under any of the decompressors.
void ArchiveFormats(struct archive* a) {
    L().archive_read_support_format_zip(a);
    L().archive_read_support_format_lha(a);
    L().archive_read_support_format_rar(a);
    L().archive_read_support_format_rar5(a);
    L().archive_read_support_format_7zip(a);
    L().archive_read_support_format_tar(a);
}

void Decompressors(struct archive* a) {
    L().archive_read_support_filter_gzip(a);
    L().archive_read_support_filter_bzip2(a);
    L().archive_read_support_filter_xz(a);
}

const char* FormatName(int code) {
    switch (code & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
        return "ZIP";
    case ARCHIVE_FORMAT_LHA:
        return "LHA";
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
        return "RAR";
    case ARCHIVE_FORMAT_7ZIP:
        return "7z";
    case ARCHIVE_FORMAT_TAR:
        return "tar";
    default:
        return "archive";
    }
}

const char* FilterName(int code) {
    switch (code) {
    case ARCHIVE_FILTER_GZIP:
        return "gz";
    case ARCHIVE_FILTER_BZIP2:
        return "bz2";
    case ARCHIVE_FILTER_XZ:
        return "xz";
    default:
        return nullptr;
    }
}

// The outermost decompressor, or ARCHIVE_FILTER_NONE.
int OuterFilter(struct archive* a) {
    int n = L().archive_filter_count(a);
    return n > 1 ? L().archive_filter_code(a, n - 2) : ARCHIVE_FILTER_NONE;
}

void Take(struct archive_entry* e, ArchiveItem* it) {
    const char* name = L().archive_entry_pathname(e);
    if (!name) name = L().archive_entry_pathname_utf8(e);
    if (!name) name = "?";
    it->name.assign(name, strnlen(name, kMaxItemName));
    it->size = L().archive_entry_size_is_set(e) ? L().archive_entry_size(e) : -1;
    it->has_mtime = L().archive_entry_mtime_is_set(e) != 0;
    it->mtime = it->has_mtime ? L().archive_entry_mtime(e) : 0;
    it->dir = L().archive_entry_filetype(e) == AE_IFDIR;
}

struct Reader {
    struct archive* a = L().archive_read_new();
    ~Reader() {
        if (a) L().archive_read_free(a);
    }
};

// One attempt: `raw` looks for a single compressed file instead of an archive.
// Returns false when the file is not in the attempt's formats.
bool Attempt(int fd, const ArchiveLimits& limits, bool raw, ArchiveListing* out) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    auto src = std::make_unique<Source>();
    src->fd = fd;
    src->limits = limits;
    src->start = Nanos();
    Reader r;
    if (!r.a) return false;
    Decompressors(r.a);
    if (raw)
        L().archive_read_support_format_raw(r.a);
    else
        ArchiveFormats(r.a);
    L().archive_read_set_read_callback(r.a, ReadCb);
    L().archive_read_set_seek_callback(r.a, SeekCb);
    L().archive_read_set_skip_callback(r.a, SkipCb);
    L().archive_read_set_callback_data(r.a, src.get());
    if (L().archive_read_open1(r.a) != ARCHIVE_OK) {
        if (src->over) {
            // The bound ran out before the format was even known.
            out->status = ArchiveStatus::Listed;
            out->format = "archive";
            out->cut = true;
            return true;
        }
        return false;
    }
    // Raw reading takes any file: only a decompressed one counts.
    const int filter = OuterFilter(r.a);
    if (raw && filter == ARCHIVE_FILTER_NONE) return false;

    out->status = ArchiveStatus::Listed;
    bool named = false;
    for (;;) {
        struct archive_entry* e = nullptr;
        int rc = L().archive_read_next_header(r.a, &e);
        if (!named) {
            // The format is known once the first header has been read.
            const char* f = FilterName(OuterFilter(r.a));
            out->format = raw ? (f ? f : "?") : FormatName(L().archive_format(r.a));
            if (!raw && f) out->format += std::string(".") + f;
            named = true;
        }
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN || !e) {
            if (src->over)
                out->cut = true;
            else
                out->damaged = true;
            break;
        }
        if (static_cast<int>(out->items.size()) >= limits.max_entries) {
            out->more = true;
            break;
        }
        ArchiveItem it;
        Take(e, &it);
        out->items.push_back(std::move(it));
        if (src->Over()) {
            out->cut = true;
            break;
        }
    }
    return true;
}

} // namespace

ArchiveListing ListArchiveFd(int fd, const ArchiveLimits& limits) {
    ArchiveListing out;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return out;
    if (!TheLib()) {
        out.status = ArchiveStatus::NoLister;
        return out;
    }
    if (Attempt(fd, limits, false, &out)) return out;
    out = ArchiveListing{};
    if (Attempt(fd, limits, true, &out)) return out;
    out = ArchiveListing{};
    out.status = ArchiveStatus::NotArchive;
    return out;
}

ArchiveListing ListArchive(const char* path, const ArchiveLimits& limits) {
    int fd = OpenRegular(path);
    if (fd < 0) return ArchiveListing{};
    ArchiveListing out = ListArchiveFd(fd, limits);
    ::close(fd);
    return out;
}
