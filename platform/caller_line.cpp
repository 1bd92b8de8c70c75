// The caller's line by identity: the files marked as the line, compared
// with a descriptor by device and inode (and a terminal by its device
// number), so that any descriptor on the same line is known whatever its
// number or the name it was opened by.
#include "platform/caller_line.h"

#include <sys/stat.h>

namespace {

struct Mark {
    dev_t dev;
    ino_t ino;
    dev_t rdev; // a character device's number, 0 otherwise
};

// Standard input, output and error and the driver's two descriptors are
// the most there can be; a few more are room to spare.
constexpr int kMaxMarks = 8;
Mark g_marks[kMaxMarks];
int g_count = 0;

void Add(const struct stat& st) {
    const dev_t rdev = S_ISCHR(st.st_mode) ? st.st_rdev : 0;
    for (int i = 0; i < g_count; i++)
        if (g_marks[i].dev == st.st_dev && g_marks[i].ino == st.st_ino) return;
    if (g_count < kMaxMarks) g_marks[g_count++] = {st.st_dev, st.st_ino, rdev};
}

} // namespace

void MarkCallerLine(int fd) {
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0) Add(st);
}

void MarkCallerLinePath(const char* path) {
    struct stat st;
    if (path && stat(path, &st) == 0) Add(st);
}

void ForgetCallerLines() {
    g_count = 0;
}

bool IsCallerLine(int fd) {
    if (g_count == 0 || fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    const dev_t rdev = S_ISCHR(st.st_mode) ? st.st_rdev : 0;
    for (int i = 0; i < g_count; i++) {
        if (g_marks[i].dev == st.st_dev && g_marks[i].ino == st.st_ino) return true;
        if (rdev != 0 && g_marks[i].rdev == rdev) return true;
    }
    return false;
}
