// DOS paths and names of any case on a case-sensitive file system.
#include "platform/dosfile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/settings.h"

std::string MapDosPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        const char* root = TheSettings().DriveRoot(p[0]);
        if (root && *root) {
            std::string r(root);
            std::string rest = p.substr(2);
            // Leaves one slash at the join: root "/srv/c/" and rest "/RA" give "/srv/c/RA", while
            // a root of "/" shrinks to nothing and gives "/RA".
            while (!r.empty() && r.back() == '/' && !rest.empty() && rest.front() == '/')
                r.pop_back();
            // "C:RA" has no slash after the colon, so one is added: the name counts from the
            // drive's root, not from a current directory.
            if (!rest.empty() && rest.front() != '/' && (r.empty() || r.back() != '/')) r += '/';
            p = r + rest;
        }
    }
    return p;
}

static bool Exists(const std::string& p) {
    struct stat st;
    // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
    // existing.
    return lstat(p.c_str(), &st) == 0;
}

std::string FindPath(std::string_view path) {
    std::string p(path);
    if (p.empty() || Exists(p)) return p;
    // Walk the components, keeping each that exists and matching the others
    // without regard to case.
    std::string out;
    size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        i = 1;
    }
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        if (!comp.empty()) {
            std::string dir = out.empty() ? "." : out;
            std::string cand = out + comp;
            if (!Exists(cand) && comp != "." && comp != "..") {
                DIR* d = opendir(dir.c_str());
                // A directory that cannot be opened gives back the whole path as asked, without
                // the components already matched.
                if (!d) return p;
                std::string found;
                // Where names differ only in case, the first one readdir returns wins, and that
                // order is up to the file system.
                while (dirent* e = readdir(d)) {
                    if (strcasecmp(e->d_name, comp.c_str()) == 0) {
                        found = e->d_name;
                        break;
                    }
                }
                closedir(d);
                if (found.empty()) return p;
                cand = out + found;
            }
            out = cand;
            if (j < p.size()) out += '/';
        } else if (j < p.size() && !out.empty() && out.back() != '/') {
            out += '/';
        }
        i = j + 1;
    }
    return out;
}

int OpenRegular(const char* path, bool no_follow) {
    std::string p = FindPath(path);
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0);
    int fd = ::open(p.c_str(), flags);
    if (fd < 0) return no_follow && errno == ELOOP ? kNotRegular : -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // close may change errno, and the reason to hand back with the -1 is the one from fstat.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    // The type comes from the open descriptor, so it is that of the very file handed back.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return kNotRegular;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

FILE* OpenRead(const char* path) {
    int fd = OpenRegular(path);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "rb");
    // fdopen takes the descriptor over only when it succeeds; otherwise it is still ours to close.
    if (!f) ::close(fd);
    return f;
}
