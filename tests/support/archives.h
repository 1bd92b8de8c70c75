// Archives made in the tests: with Debian's own tools (zip, tar and gzip)
// and with libarchive's writer (7z and anything else it writes), from
// members given by name, bytes and date.
#pragma once
#include <ctime>
#include <string>
#include <vector>

namespace arc {

struct Member {
    std::string name;
    std::string data;
    time_t mtime = 946684800; // 2000-01-01 00:00 UTC
};

// libarchive's writer: `format` as archive_write_set_format_by_name takes
// it ("zip", "7zip", "ustar"...), `filter` "" or a filter name ("gzip").
bool Write(const std::string& path, const char* format, const char* filter,
           const std::vector<Member>& members);
// The members written into a scratch directory, then archived there by the
// program: `zip -q -X path names...`, `tar -czf path names...`.
bool Zip(const std::string& path, const std::vector<Member>& members);
bool TarGz(const std::string& path, const std::vector<Member>& members);

} // namespace arc
