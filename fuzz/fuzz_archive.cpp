// The archive listing on arbitrary bytes: random, truncated and hostile
// archives of every format it reads. The input is written as a file of a
// scratch directory, made once, and listed. The listing keeps its bounds
// (entries, name lengths), says what it is consistently, leaves no
// descriptor open and writes nothing beside the file. The same bytes listed
// twice give the same listing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "radb/archive.h"
#include "tests/support/records.h"

#include "fuzz/fuzz_common.h"

namespace {

using namespace fuzz;

const std::string& Scratch() {
    static const std::string dir = MakeScratch("archive");
    return dir;
}

bool Same(const ArchiveListing& a, const ArchiveListing& b) {
    if (a.status != b.status || a.format != b.format || a.items.size() != b.items.size() ||
        a.more != b.more || a.damaged != b.damaged)
        return false;
    for (size_t i = 0; i < a.items.size(); i++)
        if (a.items[i].name != b.items[i].name || a.items[i].size != b.items[i].size) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = Scratch();
    const int free_fd = LowestFreeFd(); // at each input: see fuzz_common.h
    const std::string path = dir + "/FILE.ZIP";
    WriteBytes(path, data, size);
    ArchiveLimits limits;
    limits.max_entries = 50;
    limits.max_bytes = 1 << 20;
    limits.max_nanos = 1000000000;
    const ArchiveListing l = ListArchive(path.c_str(), limits);
    Check(l.status != ArchiveStatus::NotOnLine);
    Check(l.items.size() <= static_cast<size_t>(limits.max_entries));
    if (l.status != ArchiveStatus::Listed) Check(l.items.empty() && l.format.empty());
    if (l.status == ArchiveStatus::Listed) Check(!l.format.empty());
    for (const ArchiveItem& it : l.items)
        Check(it.name.size() <= kMaxItemName && it.size >= -1);
    Check(LowestFreeFd() == free_fd);
    Check(rec::ListDir(dir) == std::vector<std::string>{"FILE.ZIP"});
    // A time bound may cut one listing and not the other; otherwise the
    // listing is a function of the bytes.
    const ArchiveListing again = ListArchive(path.c_str(), limits);
    if (!l.cut && !again.cut) Check(Same(l, again));
    return 0;
}
