// DOS paths and names of any case on a case-sensitive file system.
#include "platform/dosfile.h"

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

std::string MapDosPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        char var[] = "QRIX_DRIVE_X";
        var[11] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
        const char* root = std::getenv(var);
        if (!root) var[11] = static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])));
        if (!root) root = std::getenv(var);
        if (root && *root) {
            std::string r(root);
            std::string rest = p.substr(2);
            while (!r.empty() && r.back() == '/' && !rest.empty() && rest.front() == '/')
                r.pop_back();
            if (!rest.empty() && rest.front() != '/' && (r.empty() || r.back() != '/')) r += '/';
            p = r + rest;
        }
    }
    return p;
}

static bool Exists(const std::string& p) {
    struct stat st;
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
                if (!d) return p;
                std::string found;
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

FILE* OpenRead(const char* path) {
    std::string p = FindPath(path);
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}
