// The tag list on arbitrary bytes. The input is written as taglist.ra in a
// scratch directory (made once; the current directory), loaded with
// ReadTagList and written back with CompileTagList, whose header files are
// two small fixed areas there (one of them with damaged length bytes and a
// last record cut short). The list written holds one sound 50-byte record
// per tag, reads back as the same tags, and leaves no scratch file or
// descriptor behind. The same bytes then sit behind a symbolic link (no
// list: neither read nor written through, the link replaced by a regular
// file), a FIFO is put at the name (no list, and no wait), and the bytes are
// made unreadable (the list is kept: no tag loaded, the reason given).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <climits>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/settings.h"
#include "door/globals.h"
#include "radb/fdb.h"
#include "radb/taglist.h"

#include "fuzz/fuzz_common.h"

namespace {

using namespace fuzz;

void Put(std::string& b, size_t off, uint32_t v, int width) {
    for (int i = 0; i < width; i++)
        b[off + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// One header record; the length bytes as given, even when over their fields.
std::string Hdr(uint8_t namelen, const char* name, uint8_t attr, uint8_t str2len,
                const char* str2) {
    std::string r(kHdrRecord, '\0');
    r[0] = static_cast<char>(namelen);
    std::memcpy(&r[1], name, strnlen(name, 12));
    Put(r, 13, 123456, 4);
    Put(r, 61, 0x5A5A1234, 4);
    r[71] = static_cast<char>(attr);
    r[72] = static_cast<char>(str2len);
    std::memcpy(&r[73], str2, strnlen(str2, 15));
    Put(r, 168, 0xBEEF, 2);
    Put(r, 170, 0, 4);
    return r;
}

// Root reads any file whatever its mode: without these two rights a file
// of mode 000 is unreadable here too.
void DropFileRights() {
    __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct c[2] = {};
    if (syscall(SYS_capget, &h, c) != 0) return;
    for (int bit : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        c[bit / 32].effective &= ~(1u << (bit % 32));
    syscall(SYS_capset, &h, c);
}

const std::string& Scratch() {
    static const std::string dir = [] {
        const std::string made = MakeScratch("taglist");
        const char* d = made.c_str();
        unsetenv("QRIX_TAGLIST_RECNO_BASE");
        SetSettings(ReadSettings(0, nullptr));
        std::string s(d);
        Check(mkdir((s + "/hdr").c_str(), 0700) == 0);
        DropFileRights();
        WriteBytes(s + "/hdr/fdb1.hdr", Hdr(5, "A.ZIP", 0, 6, "Sysop!") +
                                            Hdr(12, "TWELVE12.ZIP", 4, 15, "FIFTEEN-CHARS!!"));
        WriteBytes(s + "/hdr/fdb2.hdr", Hdr(200, "DAMAGED.ZIP", 255, 200, "LONG-STRING-OVER") +
                                            Hdr(3, "CUT", 0, 3, "cut").substr(0, 100));
        return s;
    }();
    return dir;
}

// Entries of the scratch directory besides . and ..
int Entries(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    Check(d != nullptr);
    int n = 0;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) n++;
    closedir(d);
    return n;
}

std::string ReadAll(const char* path) {
    std::string s;
    FILE* f = std::fopen(path, "rb");
    if (!f) return s;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, got);
    std::fclose(f);
    return s;
}

bool IsRegular(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The other forms the name may take, with the table of tags just loaded.
void OtherForms(const std::string& dir, const std::string& bytes, TagTable* tags) {
    static TagTable scratch;
    const int16_t n = tags->NbTag;
    // A link to the bytes.
    WriteBytes(dir + "/other", bytes);
    Check(unlink("taglist.ra") == 0 && symlink("other", "taglist.ra") == 0);
    scratch.NbTag = 7;
    Check(ReadTagList(&scratch) == 1 && scratch.NbTag == 7);
    Check(CompileTagList(dir.c_str(), tags) == 0);
    Check(IsRegular("taglist.ra") && ReadAll("other") == bytes);
    Check(unlink("other") == 0);
    // A FIFO nobody writes.
    Check(unlink("taglist.ra") == 0 && mkfifo("taglist.ra", 0600) == 0);
    Check(ReadTagList(&scratch) == 1 && scratch.NbTag == 7);
    Check(CompileTagList(dir.c_str(), tags) == 0);
    Check(IsRegular("taglist.ra"));
    // The bytes, unreadable.
    WriteBytes(dir + "/taglist.ra", bytes);
    Check(chmod("taglist.ra", 0) == 0);
    char why[PATH_MAX + 128];
    Check(ReadTagList(&scratch, why, sizeof why) == 2 && scratch.NbTag == 7);
    Check(std::strstr(why, "taglist.ra: ") != nullptr);
    Check(chmod("taglist.ra", 0600) == 0 && ReadAll("taglist.ra") == bytes);
    Check(tags->NbTag == n);
}

void CheckTable(const TagEntry* t, int n) {
    for (int i = 0; i < n; i++)
        Check(std::memchr(t[i].Name, 0, sizeof t[i].Name) != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = Scratch();
    InScratch in(dir);
    const int free_fd = LowestFreeFd(); // at each input: see fuzz_common.h
    WriteBytes(dir + "/taglist.ra", std::string(reinterpret_cast<const char*>(data), size));

    ResetVisit();
    static struct {
        TagTable table;
        TagEntry past;
    } guarded;
    static TagTable again;
    TagTable& tags = guarded.table;
    std::memset(&guarded, 0xA5, sizeof guarded);
    Check(ReadTagList(&tags) == 0);
    Check(tags.NbTag >= 0 && tags.NbTag <= MAX_TAGS);
    Check(tags.NbTag == static_cast<int>((size + kTagRecord - 1) / kTagRecord > MAX_TAGS
                                             ? MAX_TAGS
                                             : (size + kTagRecord - 1) / kTagRecord));
    for (size_t i = 0; i < sizeof(TagEntry); i++)
        Check(reinterpret_cast<const uint8_t*>(&guarded.past)[i] == 0xA5);
    CheckTable(tags.entry, tags.NbTag);
    const int n = tags.NbTag;

    Check(CompileTagList(dir.c_str(), &tags) == 0);
    Check(tags.NbTag == n);
    std::string list = ReadAll("taglist.ra");
    Check(list.size() == static_cast<size_t>(n) * kTagRecord);
    for (int i = 0; i < n; i++) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(list.data()) + i * kTagRecord;
        Check(r[0] <= 12 && r[0] == std::strlen(tags[i].Name));
        Check(std::memcmp(r + 1, tags[i].Name, r[0]) == 0);
        Check(r[13] <= 15);
        Check(static_cast<int16_t>(r[30] | (r[31] << 8)) == tags[i].Area);
        Check(static_cast<int16_t>(r[32] | (r[33] << 8)) == tags[i].RecNo);
        Check(r[46] == 0 && r[47] == 0 && r[48] == 0 && r[49] == 0);
    }

    // What was written reads back as the same tags.
    std::memset(&again, 0, sizeof again);
    Check(ReadTagList(&again) == 0);
    Check(again.NbTag == n);
    for (int i = 0; i < n; i++) {
        Check(std::strcmp(again[i].Name, tags[i].Name) == 0);
        Check(again[i].Area == tags[i].Area && again[i].RecNo == tags[i].RecNo);
    }
    OtherForms(dir, std::string(reinterpret_cast<const char*>(data), size), &tags);
    Check(Entries(dir) == 2); // hdr and taglist.ra: no scratch list left
    Check(LowestFreeFd() == free_fd);
    return 0;
}
