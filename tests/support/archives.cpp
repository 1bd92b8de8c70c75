/*
 * Builds archives for tests along two routes. One streams the members from memory through
 * libarchive's writer; the other lays them out as real files in a scratch directory and runs an
 * external archiver there. On the second route the laid-out names are appended to the program's
 * argument list, in member order. Each route reports failure as false.
 */
#include "tests/support/archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/records.h"

namespace arc {

bool Write(const std::string& path, const char* format, const char* filter,
           const std::vector<Member>& members) {
    struct archive* a = archive_write_new();
    if (!a) return false;
    // The chain stops at the first refusal. An empty filter name skips the filter call altogether.
    bool ok = archive_write_set_format_by_name(a, format) == ARCHIVE_OK &&
              (!*filter || archive_write_add_filter_by_name(a, filter) == ARCHIVE_OK) &&
              archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const Member& m : members) {
        if (!ok) break;
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_mtime(e, m.mtime, 0);
        // An empty member has a header and no data call; for others a short write counts as
        // failure.
        ok = archive_write_header(a, e) == ARCHIVE_OK &&
             (m.data.empty() || archive_write_data(a, m.data.data(), m.data.size()) ==
                                    static_cast<la_ssize_t>(m.data.size()));
        archive_entry_free(e);
    }
    // Closing writes the end of the archive, so it can fail after every member went in.
    if (archive_write_close(a) != ARCHIVE_OK) ok = false;
    archive_write_free(a);
    return ok;
}

namespace {

// The members as files of a scratch directory, with their dates.
bool Lay(const std::string& dir, const std::vector<Member>& members, std::vector<std::string>* n) {
    for (const Member& m : members) {
        std::string p = dir + "/" + m.name;
        // The joined "/" means a slash is always found: "a/b.txt" makes dir/a, a plain name just
        // dir.
        size_t slash = p.rfind('/');
        rec::MakeDirs(p.substr(0, slash));
        rec::WriteFile(p, m.data);
        timeval tv[2] = {{m.mtime, 0}, {m.mtime, 0}};
        // The date is set after the write, which would stamp the file with the current time.
        if (utimes(p.c_str(), tv) != 0) return false;
        n->push_back(m.name);
    }
    return true;
}

} // namespace

bool Zip(const std::string& path, const std::vector<Member>& members) {
    rec::TempDir d;
    std::vector<std::string> argv{"zip", "-q", "-X", path};
    return Lay(d.path(), members, &argv) && rec::RunIn(d.path(), argv) == 0;
}

bool TarGz(const std::string& path, const std::vector<Member>& members) {
    rec::TempDir d;
    std::vector<std::string> argv{"tar", "-czf", path};
    return Lay(d.path(), members, &argv) && rec::RunIn(d.path(), argv) == 0;
}

} // namespace arc
