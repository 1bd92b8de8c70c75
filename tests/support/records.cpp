/*
 * Builds and reads back records with fields at fixed offsets, and supplies the scratch
 * directories, environment changes and child processes used around them. The writers all end in
 * PutU8 or Grow, so fields can be written in any order; the record builders start from a zeroed
 * buffer and fill in fields. BbsFixture puts these together: its constructor makes the directories
 * and config.ra, and its other writers then add files beneath them. A directory that cannot be
 * made or a file that cannot be opened for writing aborts the process, so no test runs on a
 * half-built tree.
 */
#include "tests/support/records.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/settings.h"

namespace rec {

// Only lengthens, with zeros in the gap, so a write inside a finished record leaves the bytes
// after it alone.
static void Grow(std::string& b, size_t end) {
    if (b.size() < end) b.resize(end, '\0');
}

void PutU8(std::string& b, size_t off, uint8_t v) {
    Grow(b, off + 1);
    b[off] = static_cast<char>(v);
}

void PutU16(std::string& b, size_t off, uint16_t v) {
    PutU8(b, off, static_cast<uint8_t>(v & 0xFF));
    PutU8(b, off + 1, static_cast<uint8_t>(v >> 8));
}

void PutU32(std::string& b, size_t off, uint32_t v) {
    PutU16(b, off, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(b, off + 2, static_cast<uint16_t>(v >> 16));
}

// Length byte and characters are independent: "AB" with len 200 stores 200 followed by just two
// characters. The buffer grows by the real text, and the length is kept modulo 256.
void PutPStr(std::string& b, size_t off, std::string_view s, int len) {
    PutU8(b, off, static_cast<uint8_t>(len < 0 ? s.size() : static_cast<size_t>(len)));
    Grow(b, off + 1 + s.size());
    for (size_t i = 0; i < s.size(); i++)
        b[off + 1 + i] = s[i];
}

// Both bytes must lie inside b; a single byte left at the end also gives 0. The casts to uint8_t
// keep bytes from 0x80 up from being sign-extended into the other half.
uint16_t GetU16(std::string_view b, size_t off) {
    if (off + 2 > b.size()) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(b[off]) |
                                 (static_cast<uint8_t>(b[off + 1]) << 8));
}

uint32_t GetU32(std::string_view b, size_t off) {
    if (off + 4 > b.size()) return 0;
    return static_cast<uint32_t>(GetU16(b, off)) |
           (static_cast<uint32_t>(GetU16(b, off + 2)) << 16);
}

std::string ExitInfo(uint16_t baud, std::string_view name, std::string_view location,
                     uint8_t flags676, int16_t area) {
    std::string b(kExitInfoSize, '\0');
    PutU16(b, 0, baud);
    // 35 characters and their length byte fill 241 to 276, right up to the location at 277; a
    // longer name would run into it.
    PutPStr(b, 241, name.substr(0, 35));
    PutPStr(b, 277, location.substr(0, 25));
    PutU8(b, 676, flags676);
    PutU16(b, 1196, static_cast<uint16_t>(area));
    return b;
}

void PutLastCall(std::string& b, std::string_view mmddyy, int len) {
    // At most 8 characters end at offset 674, short of the flags at 676.
    PutPStr(b, 666, mmddyy.substr(0, 8), len);
}

std::string ConfigRa(std::string_view fdbDir, int len) {
    // The 61 bytes are a length byte and 60 characters. A longer path is not cut: PutPStr
    // lengthens the file instead.
    std::string b(kConfigDirOffset + 61, '\0');
    PutPStr(b, kConfigDirOffset, fdbDir, len);
    return b;
}

std::string Hdr(const HdrRec& r) {
    std::string b(kHdrSize, '\0');
    // The length byte counts the whole name although at most 12 characters are stored, so a
    // 15-character name gives 15 with 12 characters behind it.
    PutU8(b, 0,
          static_cast<uint8_t>(r.namelen < 0 ? r.name.size() : static_cast<size_t>(r.namelen)));
    for (size_t i = 0; i < r.name.size() && i < 12; i++)
        b[1 + i] = r.name[i];
    PutU32(b, 13, static_cast<uint32_t>(r.size));
    PutU32(b, 61, r.date);
    PutU16(b, 69, static_cast<uint16_t>(r.downloads));
    PutU8(b, 71, r.attr);
    PutU8(b, 72,
          static_cast<uint8_t>(r.str2len < 0 ? r.str2.size() : static_cast<size_t>(r.str2len)));
    for (size_t i = 0; i < r.str2.size() && i < 15; i++)
        b[73 + i] = r.str2[i];
    PutPStr(b, 21, r.uploader.substr(0, 35));
    PutU32(b, 57, r.upload_date);
    PutU32(b, 65, r.last_download);
    // Slots are 16 bytes apart, a length byte and 15 characters: the fifth starts at 152 and ends
    // at 167, just before the field at 168.
    for (size_t k = 0; k < r.keywords.size() && k < 5; k++)
        PutPStr(b, 88 + 16 * k, std::string_view(r.keywords[k]).substr(0, 15));
    PutU16(b, 168, r.v168);
    PutU32(b, 170, static_cast<uint32_t>(r.descptr));
    b.resize(kHdrSize);
    return b;
}

// Year since 1980, month and day take 7, 4 and 5 bits; hour, minute and half the seconds take 5, 6
// and 5. 1995-03-15 12:30:10 gives 0x1E6F and 0x63C5, so 0x1E6F63C5; an odd second is rounded
// down.
uint32_t DosDate(int year, int month, int day, int hour, int minute, int second) {
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return date << 16 | time;
}

std::string FilesRaRec(uint16_t area, std::string_view dir, std::string_view name, uint8_t attr,
                       int dirlen) {
    std::string b(kFilesRaSize, '\0');
    PutU16(b, 0, area);
    // 40 characters end at offset 44, directly before the attribute at 45.
    PutPStr(b, 4, name.substr(0, 40));
    PutU8(b, 45, attr);
    PutPStr(b, 46, dir.substr(0, 40), dirlen);
    b.resize(kFilesRaSize);
    return b;
}

// Records follow each other without a separator, so the one at index i starts at i * 194 (index 2
// at 388).
std::string HdrFile(const std::vector<HdrRec>& recs) {
    std::string out;
    out.reserve(recs.size() * kHdrSize);
    for (const HdrRec& r : recs)
        out += Hdr(r);
    return out;
}

std::string TagRec(std::string_view name, int16_t area, int16_t recno, std::string_view str2,
                   uint8_t attr, int32_t size, uint32_t date, uint16_t v168) {
    std::string b(kTagSize, '\0');
    std::string_view n = name.substr(0, 12);
    PutPStr(b, 0, n);
    std::string_view s = str2.substr(0, 15);
    PutPStr(b, 13, s);
    PutU8(b, 29, attr);
    PutU16(b, 30, static_cast<uint16_t>(area));
    PutU16(b, 32, static_cast<uint16_t>(recno));
    PutU32(b, 34, static_cast<uint32_t>(size));
    PutU32(b, 38, date);
    // The 16-bit value is widened to a four-byte field, whose upper half is therefore zero.
    PutU32(b, 42, v168);
    b.resize(kTagSize);
    return b;
}

std::string TagRecFrom(std::string_view name, const HdrRec& h, int16_t area, int16_t recno) {
    return TagRec(name, area, recno, h.str2, h.attr, h.size, h.date, h.v168);
}

TagFields ParseTagRec(std::string_view r) {
    TagFields t;
    auto byte = [&](size_t off) -> uint8_t {
        return off < r.size() ? static_cast<uint8_t>(r[off]) : 0;
    };
    // The stored length is capped at the field's 12 characters, so a damaged length byte of 200
    // does not pull in the fields behind it; the second string is capped at 15 likewise.
    size_t nl = byte(0);
    for (size_t i = 0; i < nl && i < 12; i++)
        t.name += static_cast<char>(byte(1 + i));
    size_t sl = byte(13);
    for (size_t i = 0; i < sl && i < 15; i++)
        t.str2 += static_cast<char>(byte(14 + i));
    t.attr = byte(29);
    t.area = static_cast<int16_t>(GetU16(r, 30));
    t.recno = static_cast<int16_t>(GetU16(r, 32));
    t.size = static_cast<int32_t>(GetU32(r, 34));
    t.date = GetU32(r, 38);
    t.v168 = GetU32(r, 42);
    return t;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "records: cannot write %s\n", path.c_str());
        std::abort();
    }
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string ReadFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                out.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, so sorting is what makes lists comparable between runs.
    std::sort(out.begin(), out.end());
    return out;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path) {
    // Starting at 1 keeps a leading slash from yielding an empty path: "/a/b" makes "/a", then
    // "/a/b". Parents usually exist already, hence EEXIST is accepted.
    for (size_t i = 1; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') {
            std::string p = path.substr(0, i);
            if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) {
                std::fprintf(stderr, "records: cannot make %s\n", p.c_str());
                std::abort();
            }
        }
    }
}

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qrix-rec-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer.
    char* d = mkdtemp(tmpl.data());
    if (!d) {
        std::fprintf(stderr, "records: mkdtemp failed\n");
        std::abort();
    }
    return std::string(d);
}

// Gives the owner full access to a directory, without which its entries cannot be removed.
// Returning 0 keeps the walk going even if chmod fails.
static int Unlock(const char* p, const struct stat*, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DNR) chmod(p, 0700);
    return 0;
}

// remove takes files and empty directories alike; a non-zero result stops the walk.
static int RemoveOne(const char* p, const struct stat*, int, struct FTW*) {
    return remove(p);
}

void RemoveDir(const std::string& path) {
    if (path.empty()) return;
    // Directories made read-only by a test still have to go.
    nftw(path.c_str(), Unlock, 16, FTW_PHYS);
    // FTW_DEPTH visits contents before their directory, which must be empty to be removed.
    // FTW_PHYS removes symbolic links themselves and does not follow them out of the tree.
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

TempDir::TempDir() : path_(MakeTempDir()) {}
TempDir::~TempDir() {
    RemoveDir(path_);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, which may invalidate getenv's pointer. had_ tells an
    // unset variable from an empty one, so the destructor can restore either.
    const char* o = std::getenv(name);
    had_ = o != nullptr;
    if (o) old_ = o;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
    SetSettings(ReadSettings(0, nullptr));
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
    SetSettings(ReadSettings(0, nullptr));
}

ScopedCwd::ScopedCwd(const std::string& dir) {
    char cwd[PATH_MAX];
    // If getcwd fails, old_ stays empty and the destructor does not try to go back.
    if (getcwd(cwd, sizeof cwd)) old_ = cwd;
    ok_ = chdir(dir.c_str()) == 0;
}

ScopedCwd::~ScopedCwd() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) std::perror("chdir back");
}

BbsFixture::BbsFixture() {
    bbsdir = root.path() + "/RA";
    filesdir = bbsdir + "/FILES";
    nodedir = root.path() + "/node";
    // The directories come first because WriteFile aborts when it cannot open config.ra; MakeDirs
    // creates RA and FILES on the way.
    MakeDirs(filesdir + "/hdr");
    MakeDirs(filesdir + "/txt");
    MakeDirs(nodedir);
    WriteFile(bbsdir + "/config.ra", ConfigRa(filesdir));
}

std::string BbsFixture::HdrPath(int area) const {
    return filesdir + "/hdr/fdb" + std::to_string(area) + ".hdr";
}

std::string BbsFixture::TxtPath(int area) const {
    return filesdir + "/txt/fdb" + std::to_string(area) + ".txt";
}

void BbsFixture::AddArea(int n, const std::vector<BbsFile>& files) {
    std::vector<HdrRec> recs;
    std::string txt;
    for (const BbsFile& f : files) {
        HdrRec h = f.hdr;
        if (!f.desc.empty()) {
            // The pointer is the byte offset at which this description starts in the text file.
            // With descriptions of 100, 0 and 50 bytes, the first gets 0, the second keeps its own
            // value and the third gets 100.
            h.descptr = static_cast<int32_t>(txt.size());
            txt += f.desc;
        }
        recs.push_back(h);
    }
    WriteFile(HdrPath(n), HdrFile(recs));
    WriteFile(TxtPath(n), txt);
    // Adding an area again replaces its remembered records as well as its files, so area() matches
    // what is on disk.
    for (auto& a : areas_)
        if (a.first == n) {
            a.second = recs;
            return;
        }
    areas_.emplace_back(n, recs);
}

void BbsFixture::WriteFilesRa(const std::vector<std::string>& records) const {
    std::string all;
    for (const std::string& r : records)
        all += r;
    WriteFile(bbsdir + "/files.ra", all);
}

std::vector<HdrRec> BbsFixture::area(int n) const {
    for (const auto& a : areas_)
        if (a.first == n) return a.second;
    return {};
}

void BbsFixture::WriteExitInfo(uint16_t baud, std::string_view name, std::string_view location,
                               uint8_t flags676, int16_t a, std::string_view last_call) const {
    std::string b = ExitInfo(baud, name, location, flags676, a);
    // Without a date, the field keeps the zero bytes from ExitInfo, an empty string.
    if (!last_call.empty()) PutLastCall(b, last_call);
    WriteFile(nodedir + "/exitinfo.bbs", b);
}

void BbsFixture::WriteTagList(const std::vector<std::string>& records) const {
    std::string all;
    for (const std::string& r : records)
        all += r;
    WriteFile(TagListPath(), all);
}

std::string RandomDesc(std::mt19937& rng, int i) {
    // A hex escape takes in every hex digit that follows, so \x9A directly before "ber" would
    // swallow the b and e; splitting the literal ends it in time.
    static const char* kWords[] = {"util",
                                   "fast",
                                   "caf\x82",
                                   "\x8E"
                                   "ltere",
                                   "DOS",
                                   "v1.2",
                                   "shareware",
                                   "freeware",
                                   "ZIP",
                                   "BBS",
                                   "doors",
                                   "(C)",
                                   "na\x8B"
                                   "ve",
                                   "\x9A"
                                   "ber",
                                   "graphics",
                                   "\xB0\xB1\xB2"};
    // w must span exactly the 16 entries of kWords; it also varies the rule below from 20 to 35
    // characters. nl may draw 0, leaving just title and rule.
    std::uniform_int_distribution<int> nl(0, 12), nw(1, 14), w(0, 15);
    std::string d = "File number " + std::to_string(i) + " - " + kWords[w(rng)] + "\r\n";
    d += std::string(static_cast<size_t>(20 + w(rng)), '\xC4') + "\r\n";
    for (int l = nl(rng); l > 0; l--) {
        for (int k = nw(rng); k > 0; k--)
            d += std::string(kWords[w(rng)]) + " ";
        d += "\r\n";
    }
    return d;
}

int RunIn(const std::string& dir, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers refer to argv's own strings, which stay alive through the call; the null added
    // below ends the list for execvp.
    for (const std::string& s : argv)
        args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Changing directory in the child leaves the test's own current directory alone. If this
        // or execvp fails, _exit ends the child without flushing stdio buffers copied from the
        // parent, and the caller gets 127.
        if (chdir(dir.c_str()) != 0) _exit(127);
        execvp(args[0], args.data());
        _exit(127);
    }
    int st = 0;
    // A signal can interrupt waitpid, so it is called again until it returns the child's status.
    while (waitpid(pid, &st, 0) < 0)
        ;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

} // namespace rec
