// The drop file and the BBS configuration on arbitrary bytes. The input is
// two files: a 16-bit little-endian length n, then n bytes of exitinfo.bbs
// (fewer when the input ends first), and what follows is config.ra. Both
// are written into one scratch directory, made once, that is the current
// directory and the value of RA. Every text read stays inside its buffer
// and ends with a NUL, the flags keep their few values, and no descriptor
// is left open.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "platform/settings.h"
#include "door/bbsfiles.h"
#include "door/globals.h"

#include "fuzz/fuzz_common.h"

namespace {

using namespace fuzz;

const std::string& Scratch() {
    static const std::string dir = [] {
        const std::string made = MakeScratch("bbsfiles");
        const char* d = made.c_str();
        setenv("RA", d, 1);
        unsetenv("QRIX_DRIVE_C");
        SetSettings(ReadSettings(0, nullptr));
        return std::string(d);
    }();
    return dir;
}

// A text of at most `max` characters, ended inside its buffer, and the
// guard bytes after the buffer untouched.
void CheckText(const char* buf, size_t cap, size_t max, size_t guard) {
    Check(std::memchr(buf, 0, cap) != nullptr);
    Check(std::strlen(buf) <= max);
    for (size_t i = cap; i < cap + guard; i++)
        Check(static_cast<uint8_t>(buf[i]) == 0xA5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = Scratch();
    InScratch in(dir);
    const int free_fd = LowestFreeFd(); // at each input: see fuzz_common.h

    size_t n = size >= 2 ? static_cast<size_t>(data[0] | (data[1] << 8)) : 0;
    const uint8_t* ei = data + (size >= 2 ? 2 : size);
    size_t rest = size - (size >= 2 ? 2 : size);
    if (n > rest) n = rest;
    WriteBytes(dir + "/exitinfo.bbs", ei, n);
    WriteBytes(dir + "/config.ra", ei + n, rest - n);

    constexpr size_t kGuard = 16;
    ResetVisit();
    PORT = 0;
    static char name[kNameBuf + kGuard], location[kLocationBuf + kGuard];
    std::memset(name, 0, kNameBuf);
    std::memset(name + kNameBuf, 0xA5, kGuard);
    std::memset(location, 0, kLocationBuf);
    std::memset(location + kLocationBuf, 0xA5, kGuard);
    uint16_t baud = 0;
    Check(ExitInfo(name, location, &baud) == 0);
    CheckText(name, kNameBuf, kNameBuf - 1, kGuard);
    CheckText(location, kLocationBuf, kLocationBuf - 1, kGuard);
    Check(AVT_MODE == 0 || AVT_MODE == 2 || (n <= 676 && AVT_MODE == 1));
    Check(PORT == (baud == 0 ? -1 : 0));
    if (n >= 2) Check(baud == (ei[0] | (ei[1] << 8)));
    if (n >= 1198) Check(Area == static_cast<int16_t>(ei[1196] | (ei[1197] << 8)));

    static char bbsdir[kBbsDirBuf + kGuard], cfgpath[kCfgPathBuf + kGuard],
        base[kBasePathBuf + kGuard];
    std::memset(bbsdir, 0, kBbsDirBuf);
    std::memset(bbsdir + kBbsDirBuf, 0xA5, kGuard);
    std::memset(cfgpath, 0, kCfgPathBuf);
    std::memset(cfgpath + kCfgPathBuf, 0xA5, kGuard);
    std::memset(base, 0, kBasePathBuf);
    std::memset(base + kBasePathBuf, 0xA5, kGuard);
    int r = ReadConfig(bbsdir, cfgpath, base);
    Check(r == 0); // the file is there and nobody holds it
    CheckText(bbsdir, kBbsDirBuf, kBbsDirBuf - 1, kGuard);
    CheckText(cfgpath, kCfgPathBuf, kCfgPathBuf - 1, kGuard);
    CheckText(base, kBasePathBuf, kBasePathBuf - 1, kGuard);
    Check(std::strcmp(cfgpath, (dir + "/config.ra").c_str()) == 0);
    size_t bl = std::strlen(base);
    // At most the field's 60 characters.
    Check(bl <= 60);
    if (rest - n <= 3089) Check(bl == 0);

    Check(LowestFreeFd() == free_fd);
    return 0;
}
