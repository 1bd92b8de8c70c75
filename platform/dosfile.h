// Files as a DOS door sees them: DOS paths mapped onto this system, names
// found whatever their case, and files that close themselves.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// "C:\RA\FILES\" -> "/srv/bbs/c/RA/FILES/" with QRIX_DRIVE_C=/srv/bbs/c;
// backslashes always become "/", a drive without a mapping stays as it is.
std::string MapDosPath(std::string_view path);
// The path as it exists on disk: the exact name first, else each component
// matched without regard to case. Returns the path unchanged when nothing matches.
std::string FindPath(std::string_view path);
// Opens a file for reading (name of any case) without ever blocking in the
// open: a FIFO or a device there opens at once and is then refused. Returns
// the descriptor, in blocking mode again; -1 with errno set when it cannot be
// opened; kNotRegular when something other than a regular file is there
// (with no_follow, a symbolic link at the name too).
constexpr int kNotRegular = -2;
int OpenRegular(const char* path, bool no_follow = false);
// Opens a regular file for binary reading (name of any case); nullptr when
// it cannot be opened or is not a regular file.
FILE* OpenRead(const char* path);

class UniqueFile {
  public:
    explicit UniqueFile(FILE* f = nullptr) : f_(f) {}
    ~UniqueFile() { reset(); }
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    UniqueFile(UniqueFile&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }
    FILE* get() const { return f_; }
    explicit operator bool() const { return f_ != nullptr; }
    void reset(FILE* f = nullptr) {
        if (f_) fclose(f_);
        f_ = f;
    }

  private:
    FILE* f_;
};
