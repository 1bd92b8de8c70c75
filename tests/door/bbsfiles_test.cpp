// The drop file and the configuration step, against files built field by
// field.
#include "door/bbsfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "door/globals.h"
#include "tests/support/records.h"

namespace {

// --- exitinfo.bbs ---

class DropFile : public ::testing::Test {
  protected:
    // cwd is built from dir.path(), so dir has to be declared first. Members are destroyed in
    // reverse order, which also means cwd goes before the directory it stands in.
    rec::TempDir dir;
    rec::ScopedCwd cwd{dir.path()};
    char name[kNameBuf] = {};
    char location[kLocationBuf] = {};
    uint16_t baud = 0;

    void SetUp() override {
        ASSERT_TRUE(cwd.ok());
        ResetVisit();
        // Set after ResetVisit and to something other than -1, so a test that later finds -1 knows
        // ExitInfo wrote it.
        PORT = 0; // the command line named the first port
    }
    void TearDown() override { ResetVisit(); }
    void Write(std::string_view bytes, const char* file = "exitinfo.bbs") {
        rec::WriteFile(dir / file, bytes);
    }
};

// The last call's date: "MM-DD-YY" after a length byte of 8 at offset 666;
// years 80-99 are 19xx, 00-79 20xx; anything else is no date.
TEST_F(DropFile, LastCallDate) {
    struct Case {
        const char* text;
        int len; // the length byte; -1: the text's
        // The date half of the packed date and time, its upper 16 bits. 0 stands for no date.
        uint16_t want;
    } cases[] = {
        {"06-15-26", -1, static_cast<uint16_t>(rec::DosDate(2026, 6, 15) >> 16)},
        {"12-31-99", -1, static_cast<uint16_t>(rec::DosDate(1999, 12, 31) >> 16)},
        {"01-01-80", -1, static_cast<uint16_t>(rec::DosDate(1980, 1, 1) >> 16)},
        {"01-01-00", -1, static_cast<uint16_t>(rec::DosDate(2000, 1, 1) >> 16)},
        {"07-04-79", -1, static_cast<uint16_t>(rec::DosDate(2079, 7, 4) >> 16)},
        {"", -1, 0},
        {"13-01-26", -1, 0},
        {"00-10-26", -1, 0},
        {"06-32-26", -1, 0},
        {"06-00-26", -1, 0},
        {"6-15-26", -1, 0},
        {"06/15/26", -1, 0},
        {"06-15-2", -1, 0},
        {"0A-15-26", -1, 0},
        {"06-15-26", 7, 0},
        {"06-15-26", 9, 0},
        {"06-15-26", 255, 0},
    };
    // Only the last-call field differs between passes. The rows with good text but a length of 7,
    // 9 or 255 show that the length byte must be exactly 8: the text is neither cut nor padded to
    // fit.
    for (const Case& c : cases) {
        std::string b = rec::ExitInfo(2400, "Joe", "Town", 0, 1);
        rec::PutLastCall(b, c.text, c.len);
        rec::WriteFile("exitinfo.bbs", b);
        EXPECT_EQ(LastCallDate(), c.want) << c.text << " " << c.len;
    }
    // A drop file cut before the date, and none at all.
    rec::WriteFile("exitinfo.bbs", rec::ExitInfo(2400, "Joe", "Town", 0, 1).substr(0, 670));
    // The 670 bytes kept are offsets 0 to 669: the length byte at 666 and three of the eight date
    // characters. The result is the same 0 as for a bad date or a missing file, so a caller can't
    // tell these apart.
    EXPECT_EQ(LastCallDate(), 0);
    unlink("exitinfo.bbs");
    EXPECT_EQ(LastCallDate(), 0);
}

TEST_F(DropFile, FieldsRead) {
    Write(rec::ExitInfo(19200, "John Doe", "Paris, France", 2, 12));
    EXPECT_EQ(ExitInfo(name, location, &baud), 0);
    EXPECT_STREQ(name, "John Doe");
    EXPECT_STREQ(location, "Paris, France");
    EXPECT_EQ(baud, 19200);
    EXPECT_EQ(AVT_MODE, 2);
    EXPECT_EQ(Area, 12);
    // PORT is still the 0 from SetUp, because a baud rate other than zero leaves it alone.
    EXPECT_EQ(PORT, 0) << "a remote call keeps the port";
}

TEST_F(DropFile, NoDropFileMeansLocalModeAndDefaults) {
    // A value that is not the default, so the 1 expected below has to be written by ExitInfo even
    // though there is no file to read.
    Area = 9;
    EXPECT_EQ(ExitInfo(name, location, &baud), 1);
    EXPECT_EQ(PORT, -1);
    EXPECT_EQ(Area, 1);
    EXPECT_EQ(AVT_MODE, 1);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(location, "");
    EXPECT_EQ(baud, 0);
}

TEST_F(DropFile, BaudZeroMeansLocalMode) {
    Write(rec::ExitInfo(0, "Sysop", "Here", 0, 3));
    // The result says only whether a drop file was found. Local mode shows in PORT, which becomes
    // -1 here while the other fields are still read, as Area 3 proves.
    EXPECT_EQ(ExitInfo(name, location, &baud), 0);
    EXPECT_EQ(PORT, -1);
    EXPECT_EQ(Area, 3);
}

TEST_F(DropFile, AvatarBit) {
    // Only the bit of value 2 counts, and the mode becomes 2 or 0. 0xFD has every bit but that one
    // and gives 0; 0xFF gives 2.
    const struct {
        uint8_t flags;
        uint8_t avt;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {0xFD, 0}, {0xFF, 2}};
    for (const auto& c : cases) {
        // 1 is what stays when the flags byte is missing. Starting from it shows that both 0 and 2
        // are really stored.
        AVT_MODE = 1;
        Write(rec::ExitInfo(2400, "A", "B", c.flags, 1));
        ExitInfo(name, location, &baud);
        EXPECT_EQ(AVT_MODE, c.avt) << "byte 676 = " << int(c.flags);
    }
}

TEST_F(DropFile, NameOfLengthZeroIsEmpty) {
    // A length of zero must still write the terminator, or the previous text would survive in the
    // buffer.
    std::strcpy(name, "stale");
    Write(rec::ExitInfo(2400, "", "Somewhere", 0, 1));
    ExitInfo(name, location, &baud);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(location, "Somewhere");
}

TEST_F(DropFile, LengthBytesClampedToTheirBuffers) {
    std::string b = rec::ExitInfo(2400, "", "", 0, 1);
    // The name's length byte is at 241 and its 35 characters end at 276, right before the
    // location's length byte at 277. An unclamped length of 200 would run on into the location and
    // beyond.
    rec::PutPStr(b, 241, std::string(35, 'N'), 200);
    rec::PutPStr(b, 277, std::string(25, 'L'), 255);
    Write(b);
    // The fill contains no zero byte, so the strings can end at 35 and 25 characters only if
    // ExitInfo writes the terminators itself.
    std::memset(name, 0x7F, sizeof name);
    std::memset(location, 0x7F, sizeof location);
    ExitInfo(name, location, &baud);
    EXPECT_EQ(std::string(name), std::string(35, 'N'));
    EXPECT_EQ(std::string(location), std::string(25, 'L'));
}

TEST_F(DropFile, ShortFileLeavesMissingFieldsAtTheirDefaults) {
    const std::string full = rec::ExitInfo(9600, "Jane", "Lyon", 2, 42);
    // A field counts only when the file holds all of it. With 244 bytes, the name's length byte
    // and two letters of "Jane" are there, and the name stays empty; 246 bytes complete it. The
    // flags byte is at offset 676, so it needs 677 bytes, and the two-byte area number at 1196
    // needs 1198.
    const struct {
        size_t len;
        uint16_t baud;
        const char* name;
        const char* location;
        uint8_t avt;
        int16_t area;
        int16_t port;
    } cases[] = {
        {0, 0, "", "", 1, 1, -1},         // empty: like a local call
        {1, 0, "", "", 1, 1, -1},         // half a baud rate
        {2, 9600, "", "", 1, 1, 0},       // the baud rate alone
        {244, 9600, "", "", 1, 1, 0},     // the name cut short
        {246, 9600, "Jane", "", 1, 1, 0}, // the name whole
        {676, 9600, "Jane", "Lyon", 1, 1, 0},
        {677, 9600, "Jane", "Lyon", 2, 1, 0},
        {1197, 9600, "Jane", "Lyon", 2, 1, 0}, // half an area number
        {1198, 9600, "Jane", "Lyon", 2, 42, 0},
    };
    for (const auto& c : cases) {
        // The first two rows leave PORT at -1, and a remote baud rate does not put it back.
        // Without this reset the third row, which expects 0, would fail.
        ResetVisit();
        PORT = 0;
        name[0] = location[0] = '\0';
        baud = 0;
        Write(full.substr(0, c.len));
        // Even an empty file returns 0, unlike a missing one.
        EXPECT_EQ(ExitInfo(name, location, &baud), 0) << c.len;
        EXPECT_EQ(baud, c.baud) << c.len;
        EXPECT_STREQ(name, c.name) << c.len;
        EXPECT_STREQ(location, c.location) << c.len;
        EXPECT_EQ(AVT_MODE, c.avt) << c.len;
        EXPECT_EQ(Area, c.area) << c.len;
        EXPECT_EQ(PORT, c.port) << c.len;
    }
}

TEST_F(DropFile, FoundInUpperCase) {
    Write(rec::ExitInfo(2400, "Upper", "Case", 0, 7), "EXITINFO.BBS");
    EXPECT_EQ(ExitInfo(name, location, &baud), 0);
    EXPECT_STREQ(name, "Upper");
    EXPECT_EQ(Area, 7);
}

// --- config.ra ---

class Config : public ::testing::Test {
  protected:
    rec::TempDir dir;
    rec::ScopedCwd cwd{dir.path()};
    // The three variables are cleared for every test, so the settings of the machine running the
    // tests can't change a path. A test that needs one sets it in its own inner scope.
    rec::ScopedEnv ra{"RA", nullptr};
    rec::ScopedEnv driveC{"QRIX_DRIVE_C", nullptr};
    rec::ScopedEnv drivec{"QRIX_DRIVE_c", nullptr};
    char bbsdir[kBbsDirBuf] = {};
    char cfgpath[kCfgPathBuf] = {};
    char base[kBasePathBuf] = {};

    void SetUp() override { ASSERT_TRUE(cwd.ok()); }
    int Run() { return ReadConfig(bbsdir, cfgpath, base); }
};

TEST_F(Config, RaUnsetReadsTheCurrentDirectory) {
    rec::WriteFile(dir / "config.ra", rec::ConfigRa("C:\\RA\\FILES\\"));
    ASSERT_EQ(Run(), 0);
    EXPECT_STREQ(bbsdir, ".");
    EXPECT_STREQ(cfgpath, "./config.ra");
    EXPECT_STREQ(base, "C:/RA/FILES") << "a drive without a mapping stays as it is";
}

TEST_F(Config, RaWithAndWithoutTrailingSeparator) {
    rec::MakeDirs(dir / "RA");
    rec::WriteFile(dir / "RA/config.ra", rec::ConfigRa("/srv/files"));
    const std::string want = dir / "RA/config.ra";
    // A backslash at the end is dropped just like a slash, even after a Unix path, so all three
    // spellings give the same bbsdir and only one separator before config.ra.
    for (std::string v : {dir / "RA", dir / "RA/", dir / "RA\\"}) {
        rec::ScopedEnv e("RA", v.c_str());
        ASSERT_EQ(Run(), 0) << v;
        EXPECT_EQ(std::string(bbsdir), dir / "RA") << v;
        EXPECT_EQ(std::string(cfgpath), want) << v;
        EXPECT_STREQ(base, "/srv/files") << v;
    }
}

TEST_F(Config, DosPathsThroughADriveMapping) {
    rec::MakeDirs(dir / "c/RA");
    rec::WriteFile(dir / "c/RA/config.ra", rec::ConfigRa("C:\\RA\\FILES\\"));
    rec::ScopedEnv map("QRIX_DRIVE_C", (dir / "c").c_str());
    for (const char* v : {"C:\\RA\\", "C:\\RA", "c:\\RA\\"}) {
        rec::ScopedEnv e("RA", v);
        ASSERT_EQ(Run(), 0) << v;
        EXPECT_EQ(std::string(cfgpath), dir / "c/RA/config.ra") << v;
        EXPECT_EQ(std::string(base), dir / "c/RA/FILES") << v;
    }
}

TEST_F(Config, DriveRootAsBbsDirectory) {
    rec::MakeDirs(dir / "c");
    rec::WriteFile(dir / "c/config.ra", rec::ConfigRa("C:\\"));
    rec::ScopedEnv map("QRIX_DRIVE_C", (dir / "c").c_str());
    rec::ScopedEnv e("RA", "C:\\");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(std::string(bbsdir), dir / "c");
    EXPECT_EQ(std::string(cfgpath), dir / "c/config.ra");
    EXPECT_EQ(std::string(base), dir / "c");
    // Without a mapping, the DOS form with its separators turned.
    rec::ScopedEnv nomap("QRIX_DRIVE_C", nullptr);
    // "C:/config.ra" is now a relative name that does not exist in the temporary directory, so the
    // step fails. The path buffers are filled all the same.
    EXPECT_EQ(Run(), 1);
    EXPECT_STREQ(bbsdir, "C:");
    EXPECT_STREQ(cfgpath, "C:/config.ra");
}

TEST_F(Config, NamesFoundInUpperCase) {
    rec::MakeDirs(dir / "BBS/RA");
    rec::WriteFile(dir / "BBS/RA/CONFIG.RA", rec::ConfigRa("/x/FILES"));
    rec::ScopedEnv e("RA", (dir / "bbs/ra").c_str());
    ASSERT_EQ(Run(), 0);
    EXPECT_STREQ(base, "/x/FILES");
}

TEST_F(Config, MissingConfigFailsWithItsPath) {
    rec::ScopedEnv e("RA", (dir / "nowhere").c_str());
    EXPECT_EQ(Run(), 1);
    // The path is set before the failure is returned, so the caller can name the file it could not
    // read.
    EXPECT_EQ(std::string(cfgpath), dir / "nowhere/config.ra");
}

TEST_F(Config, DirectoryField) {
    const struct {
        std::string bytes;
        const char* base;
    } cases[] = {
        {rec::ConfigRa("D:\\FILES"), "D:/FILES"},
        {rec::ConfigRa("\\"), ""},
        {rec::ConfigRa(""), ""},
        {rec::ConfigRa("/files/"), "/files"},
        {rec::ConfigRa("/files//"), "/files/"}, // one separator only
        // damaged: the length byte is clamped to the 60 characters of the field
        {rec::ConfigRa(std::string(61, 'x'), 200),
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        // the file ends before the length byte: nothing read
        {rec::ConfigRa("/files").substr(0, 3089), ""},
        // the file ends inside the text: what is there
        {rec::ConfigRa("/files").substr(0, 3094), "/fil"},
    };
    for (const auto& c : cases) {
        rec::WriteFile(dir / "config.ra", c.bytes);
        // An empty field must overwrite the buffer, so each row starts with old text in it. The
        // length byte is at offset 3089: a file of 3094 bytes holds four characters after it,
        // "/fil". Unlike the strings of the drop file, a cut directory is kept as far as it goes.
        std::strcpy(base, "stale");
        ASSERT_EQ(Run(), 0) << c.base;
        EXPECT_STREQ(base, c.base);
    }
}

TEST_F(Config, MappedDirectoryLongerThanItsText) {
    // 53 characters in config.ra, 77 once the drive is mapped.
    rec::WriteFile(dir / "config.ra", rec::ConfigRa("C:\\" + std::string(50, 'f') + "\\"));
    // The mapped directory is not created here. Run still returns 0, so base is worked out as text
    // without checking that it exists.
    rec::ScopedEnv map("QRIX_DRIVE_C", "/a/mount/point/that/is/long");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(std::string(base), "/a/mount/point/that/is/long/" + std::string(50, 'f'));
}

// A Linux BBS's home directory is longer than DOS's 70 characters: it is
// used whole.
// A long home directory that exists: its config.ra is read.
TEST_F(Config, LongRaDirectoryIsRead) {
    // Two levels of 60 characters pass 70 in total, while each name stays within the 255 bytes
    // Linux file systems commonly allow.
    const std::string deep = dir / (std::string(60, 'd') + "/" + std::string(60, 'e'));
    rec::MakeDirs(deep);
    rec::WriteFile(deep + "/config.ra", rec::ConfigRa("/srv/files"));
    rec::ScopedEnv e("RA", deep.c_str());
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(std::string(cfgpath), deep + "/config.ra");
    EXPECT_STREQ(base, "/srv/files");
}

// A file system that cannot lock (some network mounts): config.ra is read
// without the lock. Only another program's lock is "in use".
TEST_F(Config, LockTheFileSystemCannotTakeIsDoneWithout) {
    rec::WriteFile(dir / "config.ra", rec::ConfigRa("/srv/files"));
    for (int e : {ENOLCK, EINVAL, EOPNOTSUPP, EIO}) {
        // A lambda that captures nothing is needed to convert to a plain function pointer. It
        // can't reach the loop's e, but it can use a static variable.
        static int err;
        err = e;
        SetConfigLock([](int, int) {
            errno = err;
            return -1;
        });
        EXPECT_EQ(Run(), 0) << std::strerror(e);
        EXPECT_STREQ(base, "/srv/files") << std::strerror(e);
        // The replaced lock is shared by the whole process, so it is taken out before the next
        // test. The checks above are EXPECT, not ASSERT, because an early return would leave it
        // installed.
        SetConfigLock(nullptr);
    }
    SetConfigLock([](int, int) {
        errno = EWOULDBLOCK;
        return -1;
    });
    // This lock never succeeds, so Run has to give up by itself.
    EXPECT_EQ(Run(), 1);
    SetConfigLock(nullptr);
}

TEST_F(Config, LongRaIsUsedWhole) {
    std::string v(100, 'r');
    rec::ScopedEnv e("RA", v.c_str());
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(std::string(bbsdir), v);
    EXPECT_EQ(std::string(cfgpath), v + "/config.ra");
}

// Another node holds the lock on config.ra: a child process that locks it,
// says so through a pipe, and lets go after `hold_ms` (or when killed).
pid_t HoldLock(const std::string& path, int hold_ms) {
    int p[2];
    if (pipe(p) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // If the test process dies before it can kill the child, SIGALRM ends the child after 20
        // seconds, even in the endless pause.
        alarm(20);
        close(p[0]);
        // Opened after the fork on purpose: flock belongs to the open file, so a descriptor
        // inherited from the parent would share the lock.
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
        char c = 'L';
        // Sent only once flock has succeeded, so the parent can't start its test before the lock
        // is held.
        if (write(p[1], &c, 1) != 1) _exit(3);
        if (hold_ms < 0)
            for (;;)
                pause();
        usleep(static_cast<useconds_t>(hold_ms) * 1000);
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that exits early brings end of file:
    // poll wakes at once, read returns 0 and the function reports failure without using up the
    // five seconds.
    close(p[1]);
    pollfd pf{p[0], POLLIN, 0};
    char c = 0;
    bool locked = pid > 0 && poll(&pf, 1, 5000) == 1 && read(p[0], &c, 1) == 1 && c == 'L';
    close(p[0]);
    if (!locked && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    // From here the child belongs to the caller, who must wait for it, and kill it first if
    // hold_ms was negative.
    return pid;
}

TEST_F(Config, LockHeldForAMomentOnlyDelays) {
    rec::WriteFile(dir / "config.ra", rec::ConfigRa("/srv/files"));
    pid_t holder = HoldLock(dir / "config.ra", 300);
    ASSERT_GT(holder, 0);
    // Run is called while the lock is held for 300 ms, so success means it waited or tried again,
    // not that it failed at the first refusal.
    EXPECT_EQ(Run(), 0);
    EXPECT_STREQ(base, "/srv/files");
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Config, LockHeldForGoodFailsWithThePath) {
    rec::WriteFile(dir / "config.ra", rec::ConfigRa("/srv/files"));
    pid_t holder = HoldLock(dir / "config.ra", -1);
    ASSERT_GT(holder, 0);
    // Run must give up before the child's 20-second alarm, which would free the lock and let the
    // step succeed.
    EXPECT_EQ(Run(), 1);
    EXPECT_STREQ(cfgpath, "./config.ra");
    kill(holder, SIGKILL);
    // The wait matters as much as the kill: once the child is reaped its descriptor is closed and
    // the lock is gone, so the last Run does not race with its exit.
    waitpid(holder, nullptr, 0);
    // Once let go, the step succeeds again.
    EXPECT_EQ(Run(), 0);
}

} // namespace
