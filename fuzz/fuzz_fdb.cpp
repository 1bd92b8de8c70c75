// The header reader on arbitrary header files. The input is written as
// hdr/fdb1.hdr of a scratch file database, made once, and read with
// ReadFdb; its table is compared with the records decoded here straight
// from the input, field by field at their offsets: the same offered records
// in the same order, the same names (cut to 12 characters), flags and
// values. No descriptor is left open.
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

#include "door/globals.h"
#include "radb/fdb.h"

#include "fuzz/fuzz_common.h"

namespace {

using namespace fuzz;

const std::string& Scratch() {
    static const std::string dir = [] {
        const std::string made = MakeScratch("fdb");
        const char* d = made.c_str();
        Check(mkdir((std::string(d) + "/hdr").c_str(), 0700) == 0);
        return std::string(d);
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = Scratch();
    const int free_fd = LowestFreeFd(); // at each input: see fuzz_common.h
    {
        FILE* f = std::fopen((dir + "/hdr/fdb1.hdr").c_str(), "wb");
        Check(f != nullptr);
        if (size) Check(std::fwrite(data, 1, size, f) == size);
        Check(std::fclose(f) == 0);
    }
    ResetVisit();
    static FileEntry files[MAX_FILES + 1];
    std::memset(files, 0xA5, sizeof files);
    int16_t n = ReadFdb(dir.c_str(), files);
    Check(n >= 0 && n <= MAX_FILES);
    // The slot after the table is never written.
    for (size_t i = 0; i < sizeof(FileEntry); i++)
        Check(reinterpret_cast<const uint8_t*>(&files[MAX_FILES])[i] == 0xA5);

    int want = 0;
    for (size_t k = 0; want < MAX_FILES && k < 65535; k++) {
        size_t rec = k * kHdrRecord;
        if (rec + 71 >= size) break; // the file ends before the attribute byte
        uint8_t attr = data[rec + 71];
        if (attr & 0x2B) continue;
        Check(want < n);
        const FileEntry& e = files[want];
        Check(e.RecNo == static_cast<int16_t>(k));
        Check(e.Free == (attr & 4));
        size_t len = data[rec];
        if (len > 12) len = 12;
        Check(std::memchr(e.Name, 0, sizeof e.Name) != nullptr);
        Check(std::memcmp(e.Name, data + rec + 1, std::strlen(e.Name)) == 0);
        Check(std::strlen(e.Name) == strnlen(reinterpret_cast<const char*>(data + rec + 1), len));
        Check(e.Size == static_cast<int32_t>(Le(data, size, rec + 13, 4)));
        Check(e.FileDate == static_cast<int32_t>(Le(data, size, rec + 61, 4)));
        Check(e.Downloads == static_cast<int16_t>(Le(data, size, rec + 69, 2)));
        // A record cut short before its description offset has none.
        if (rec + 174 <= size)
            Check(e.DescPtr == static_cast<int32_t>(Le(data, size, rec + 170, 4)));
        else
            Check(e.DescPtr == -1);
        want++;
    }
    Check(n == want);
    Check(LowestFreeFd() == free_fd);
    return 0;
}
