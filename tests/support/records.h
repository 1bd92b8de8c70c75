// Small builders of the BBS's record files, for tests, fuzz seeds and the
// demo: exitinfo.bbs, config.ra, fdb<N>.hdr records, taglist.ra records,
// and a whole small BBS laid out in a scratch directory.
//
// Every builder writes the fields at their offsets, little-endian, and
// leaves every other byte zero. Length bytes are written as given (clamp
// nothing), so that damaged files can be built too.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace rec {

// --- little-endian writers into a byte string (grown as needed) ---
void PutU8(std::string& b, size_t off, uint8_t v);
void PutU16(std::string& b, size_t off, uint16_t v);
void PutU32(std::string& b, size_t off, uint32_t v);
// A length-prefixed string: length byte (`len`, or s.size() when negative)
// at off, the characters from off + 1.
void PutPStr(std::string& b, size_t off, std::string_view s, int len = -1);
uint16_t GetU16(std::string_view b, size_t off); // 0 past the end
uint32_t GetU32(std::string_view b, size_t off); // 0 past the end

// --- exitinfo.bbs: 1198 bytes ---
constexpr size_t kExitInfoSize = 1198;
std::string ExitInfo(uint16_t baud, std::string_view name, std::string_view location,
                     uint8_t flags676, int16_t area);
// The date of the caller's last call in the user record (offset 666): the
// text after a length byte (`len`, or the text's length when negative).
void PutLastCall(std::string& exitinfo, std::string_view mmddyy, int len = -1);

// --- config.ra: the file database directory at offset 3089 ---
constexpr size_t kConfigDirOffset = 3089;
// `len` overrides the length byte (damaged files); the file is long enough
// for the whole 61-byte field.
std::string ConfigRa(std::string_view fdbDir, int len = -1);

// --- fdb<N>.hdr: 194-byte records ---
constexpr size_t kHdrSize = 194;
struct HdrRec {
    std::string name;
    int32_t size = 0;
    uint32_t date = 0;
    int16_t downloads = 0;
    uint8_t attr = 0;
    std::string str2;
    uint16_t v168 = 0;
    int32_t descptr = -1;
    int namelen = -1;                  // length byte override (damaged files)
    int str2len = -1;                  // length byte override (damaged files)
    std::string uploader;              // offset 21, up to 35 characters
    uint32_t upload_date = 0;          // offset 57, DOS packed date and time
    uint32_t last_download = 0;        // offset 65, same form
    std::vector<std::string> keywords; // offsets 88, 104, ... up to five of 15
};
// A DOS packed date and time (date in the high 16 bits).
uint32_t DosDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
std::string Hdr(const HdrRec& r);
std::string HdrFile(const std::vector<HdrRec>& recs);

// --- files.ra: 168-byte records ---
constexpr size_t kFilesRaSize = 168;
// An area's record: its number at 0, name at 4, attribute at 45 and the
// directory at 46 (`dirlen` overrides its length byte).
std::string FilesRaRec(uint16_t area, std::string_view dir, std::string_view name = {},
                       uint8_t attr = 0, int dirlen = -1);

// --- taglist.ra: 50-byte records ---
constexpr size_t kTagSize = 50;
struct TagFields {
    std::string name;
    std::string str2;
    uint8_t attr = 0;
    int16_t area = 0;
    int16_t recno = 0; // the field as stored at offset 32
    int32_t size = 0;
    uint32_t date = 0;
    uint32_t v168 = 0; // the 4 bytes at offset 42
};
std::string TagRec(std::string_view name, int16_t area, int16_t recno, std::string_view str2 = {},
                   uint8_t attr = 0, int32_t size = 0, uint32_t date = 0, uint16_t v168 = 0);
// The record the door writes for a tag named `name` completed from header
// record `h` (its second string cut to 15 characters).
std::string TagRecFrom(std::string_view name, const HdrRec& h, int16_t area, int16_t recno);
// Decodes one 50-byte record (missing bytes read as zero).
TagFields ParseTagRec(std::string_view rec);

// --- files and directories ---
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path); // empty when missing
bool FileExists(const std::string& path);
// The names in a directory (without . and ..), sorted.
std::vector<std::string> ListDir(const std::string& dir);
void MakeDirs(const std::string& path);  // mkdir -p
std::string MakeTempDir();               // fresh directory under /tmp (or TMPDIR)
void RemoveDir(const std::string& path); // removes it with its contents
// Runs argv[0] (found on PATH) in `dir` and waits for it: its exit code, or
// -1 when it could not be run or died of a signal.
int RunIn(const std::string& dir, const std::vector<std::string>& argv);

// A scratch directory removed with its contents when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

// An environment variable set (or unset, value nullptr) for the object's
// life, then put back as it was; the door's settings are read again each
// time.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_, old_;
    bool had_;
};

// The current directory changed for the object's life.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& dir);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;
    bool ok() const { return ok_; }

  private:
    std::string old_;
    bool ok_ = false;
};

// --- a whole small BBS ---
struct BbsFile {
    HdrRec hdr;       // hdr.descptr is set from the description's place
    std::string desc; // long description (CR LF line ends); empty: none
};

// Lays out, under a scratch directory:
//   <root>/RA/config.ra            file database directory <root>/RA/FILES
//   <root>/RA/FILES/hdr/fdb<N>.hdr
//   <root>/RA/FILES/txt/fdb<N>.txt
//   <root>/node/                   the caller's current directory (exitinfo.bbs,
//                                  taglist.ra)
// Nothing is set in the environment: point RA at bbsdir (or use Env()).
struct BbsFixture {
    TempDir root;
    std::string bbsdir;   // <root>/RA
    std::string filesdir; // <root>/RA/FILES
    std::string nodedir;  // <root>/node

    BbsFixture();
    // Writes fdb<area>.hdr and fdb<area>.txt from the files, in order. A
    // file without a description gets descptr -1, unless its hdr.descptr is
    // set to something other than -1 already.
    void AddArea(int area, const std::vector<BbsFile>& files);
    // The header records of an area exactly as AddArea wrote them.
    std::vector<HdrRec> area(int n) const;
    void WriteExitInfo(uint16_t baud, std::string_view name, std::string_view location,
                       uint8_t flags676, int16_t area, std::string_view last_call = {}) const;
    void WriteTagList(const std::vector<std::string>& records) const;
    // <root>/RA/files.ra from the records given (FilesRaRec), as they are.
    void WriteFilesRa(const std::vector<std::string>& records) const;
    std::string HdrPath(int area) const;
    std::string TxtPath(int area) const;
    std::string TagListPath() const { return nodedir + "/taglist.ra"; }

  private:
    std::vector<std::pair<int, std::vector<HdrRec>>> areas_;
};

// A DIZ-like description of file `i`: a title, a rule, some lines of
// words with PC letters; sometimes longer than a pane row.
std::string RandomDesc(std::mt19937& rng, int i);

} // namespace rec
