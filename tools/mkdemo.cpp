// Builds the demo BBS from demo/: a RemoteAccess configuration, file areas
// 1 and 2 (header and description files, and files.ra with each area's
// directory), a few of area 1's files on disk (small archives made with
// libarchive's writer, and one text file), the door's own directory with a
// copy of the door, its start screen and fonts, a node directory for the
// caller, and a drop file of a remote caller for the telnet demo.
//
//     mkdemo DEMO_SOURCE_DIR OUTPUT_DIR DOOR_BINARY
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/archives.h"
#include "tests/support/records.h"

namespace {

struct DemoFile {
    rec::HdrRec hdr;
    std::string desc;
};

// demo/files.txt: blocks separated by "--"; the first line of a block is
// NAME SIZE DOWNLOADS [free] [offline] [deleted], the rest the description.
std::vector<DemoFile> ReadList(const std::string& path) {
    std::ifstream in(path);
    std::vector<DemoFile> out;
    std::string line;
    bool head = true;
    int n = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#') continue;
        if (line == "--") {
            head = true;
            continue;
        }
        if (head) {
            DemoFile f;
            std::istringstream w(line);
            std::string flag;
            w >> f.hdr.name >> f.hdr.size >> f.hdr.downloads;
            while (w >> flag) {
                if (flag == "free") f.hdr.attr |= 4;
                if (flag == "offline") f.hdr.attr |= 8;
                if (flag == "deleted") f.hdr.attr |= 1;
            }
            // Dated 1994-06-01 plus a few days per file, uploaded the day
            // after; no file has a password.
            const int day = 1 + n % 28;
            f.hdr.date = rec::DosDate(1994, 6, day, 12, 0);
            f.hdr.upload_date = rec::DosDate(1994, 6, day + 1, 18, 30);
            f.hdr.uploader = "Demo Uploader";
            f.hdr.v168 = static_cast<uint16_t>(n + 1);
            n++;
            out.push_back(f);
            head = false;
        } else {
            std::string& d = out.back().desc;
            d += line + "\r\n";
        }
    }
    return out;
}

void Area(const std::string& files, int area, const std::vector<DemoFile>& list) {
    std::string txt, hdr;
    for (DemoFile f : list) {
        if (!f.desc.empty()) {
            f.hdr.descptr = static_cast<int32_t>(txt.size());
            txt += f.desc;
        }
        hdr += rec::Hdr(f.hdr);
    }
    rec::WriteFile(files + "/hdr/fdb" + std::to_string(area) + ".hdr", hdr);
    rec::WriteFile(files + "/txt/fdb" + std::to_string(area) + ".txt", txt);
}

// A time of day in 1994 as the archives' entries carry it (UTC).
time_t In1994(int month, int day, int hour) {
    std::tm t{};
    t.tm_year = 94;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    return timegm(&t);
}

// `bytes` bytes standing in for a program: the archives stay small on disk,
// and the listing shows sizes a program of the time could have had.
std::string Filler(size_t bytes, char ch) {
    return std::string(bytes, ch);
}

const DemoFile* Find(const std::vector<DemoFile>& list, const char* name) {
    for (const DemoFile& f : list)
        if (f.hdr.name == name) return &f;
    return nullptr;
}

// Some of area 1's files as they lie in its directory, so that the full key
// set's V lists an archive's entries: ZIP archives, a tar.gz under a .ZIP
// name (the door tells an archive by its content, not its name), and one
// text file (not an archive). Each archive carries the file's description
// as its FILE_ID.DIZ. The other files of the area are not on line. The
// header records keep the sizes of demo/files.txt, not these files'.
void AreaOnDisk(const std::string& dir, const std::vector<DemoFile>& list) {
    struct OnDisk {
        const char* name;
        const char* format;
        const char* filter;
        std::vector<arc::Member> members; // FILE_ID.DIZ first, from the list
    };
    const time_t may = In1994(5, 20, 10), june = In1994(6, 1, 12);
    const OnDisk files[] = {
        {"QRIXDOOR.ZIP",
         "zip",
         "",
         {{"QRIX.EXE", Filler(61440, 'q'), june},
          {"QRIX.DOC", "QRIX - the file tagger door\r\n", june},
          {"TAG.ANS", "\x1b[0;1;36mQRIX\x1b[0m\r\n", june},
          {"READ.ME", "Put QRIX.EXE in its own directory and run it from a menu.\r\n", june}}},
        {"TELIX351.ZIP",
         "zip",
         "",
         {{"READ.ME", "Start with INSTALL.EXE.\r\n", may},
          {"INSTALL.EXE", Filler(30210, 'i'), may},
          {"TELIX.EXE", Filler(245760, 't'), may},
          {"TELIX.OVL", Filler(90112, 'o'), may},
          {"TELIX.HLP", Filler(40960, 'h'), may},
          {"TELIX.KEY", Filler(512, 'k'), may},
          {"TELIX.FON", Filler(2048, 'f'), may},
          {"CS.EXE", Filler(50176, 'c'), may},
          {"TFE.EXE", Filler(40448, 'e'), may},
          {"SALT.DOC", "The SALT script language.\r\n", may},
          {"TELIX.DOC", "Telix v3.51.\r\n", may},
          {"LOGIN.SLT", "// a sample script\r\n", may},
          {"SAMPLE.SLT", "// another sample\r\n", may},
          {"REGISTER.FRM", "Registration form.\r\n", may},
          {"VENDOR.DOC", "For disk vendors.\r\n", may},
          {"WHATSNEW.TXT", "What is new in 3.51.\r\n", may}}},
        {"GNUCHESS.ZIP",
         "ustar",
         "gzip",
         {{"gnuchess/README", "GNU Chess.\n", may},
          {"gnuchess/COPYING", Filler(17982, 'g'), may},
          {"gnuchess/gnuchess.c", Filler(24576, 's'), may},
          {"gnuchess/GNUCHESS.EXE", Filler(98304, 'x'), may}}},
    };
    for (const OnDisk& f : files) {
        // Only files of the list (another SOURCE_DIR may list others).
        const DemoFile* listed = Find(list, f.name);
        if (!listed) continue;
        std::vector<arc::Member> members;
        if (!listed->desc.empty()) members.push_back({"FILE_ID.DIZ", listed->desc, june});
        members.insert(members.end(), f.members.begin(), f.members.end());
        if (!arc::Write(dir + "/" + f.name, f.format, f.filter, members)) {
            std::fprintf(stderr, "mkdemo: cannot write %s/%s\n", dir.c_str(), f.name);
            std::exit(1);
        }
    }
    if (Find(list, "RULES.TXT"))
        rec::WriteFile(dir + "/RULES.TXT", "1. Be nice. 2. Upload what you download.\r\n");
}

void Copy(const std::string& from, const std::string& to, mode_t mode) {
    std::string bytes = rec::ReadFile(from);
    if (bytes.empty()) {
        std::fprintf(stderr, "mkdemo: cannot read %s\n", from.c_str());
        std::exit(1);
    }
    std::string tmp = to + ".new";
    rec::WriteFile(tmp, bytes);
    chmod(tmp.c_str(), mode);
    if (std::rename(tmp.c_str(), to.c_str()) != 0) {
        std::perror(to.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkdemo DEMO_SOURCE_DIR OUTPUT_DIR DOOR_BINARY\n");
        return 2;
    }
    std::string src = argv[1], out = argv[2], door = argv[3];
    std::string files = out + "/RA/FILES";
    rec::MakeDirs(files + "/hdr");
    rec::MakeDirs(files + "/txt");
    rec::MakeDirs(out + "/door");
    rec::MakeDirs(out + "/node1");

    // The BBS was set up on DOS: its file database is C:\RA\FILES\, and the
    // door finds it through QRIX_DRIVE_C.
    rec::WriteFile(out + "/RA/config.ra", rec::ConfigRa("C:\\RA\\FILES\\"));

    std::vector<DemoFile> list = ReadList(src + "/files.txt");
    if (list.empty()) {
        std::fprintf(stderr, "mkdemo: no files in %s/files.txt\n", src.c_str());
        return 1;
    }
    Area(files, 1, list);
    // Each area's files lie in a directory of their own, named in files.ra
    // beside config.ra as a DOS path.
    rec::WriteFile(out + "/RA/files.ra",
                   rec::FilesRaRec(1, "C:\\RA\\FILES\\AREA1\\", "Demo files") +
                       rec::FilesRaRec(2, "C:\\RA\\FILES\\AREA2\\", "The sysop's files"));
    rec::MakeDirs(files + "/AREA1");
    rec::MakeDirs(files + "/AREA2");
    AreaOnDisk(files + "/AREA1", list);
    // A second area, so that a tag made there shows in the tag column.
    std::vector<DemoFile> other(2);
    other[0].hdr.name = "SYSOP.ZIP";
    other[0].hdr.size = 1234;
    other[0].desc = "The sysop's own tools.\r\n";
    other[1].hdr.name = "README.1ST";
    other[1].hdr.size = 777;
    Area(files, 2, other);

    Copy(door, out + "/door/qrix", 0755);
    Copy(src + "/tag.ans", out + "/door/tag.ans", 0644);
    Copy(src + "/fonts/pexil.fnt", out + "/door/pexil.fnt", 0644);
    Copy(src + "/fonts/dos.fnt", out + "/door/dos.fnt", 0644);

    // The drop file of a remote ANSI caller, for the telnet demo.
    rec::WriteFile(out + "/exitinfo.remote", rec::ExitInfo(38400, "Demo Caller", "Telnet", 0, 1));
    rec::WriteFile(out + "/exitinfo.avatar", rec::ExitInfo(38400, "Demo Caller", "Telnet", 2, 1));
    // A tag from area 2 made on an earlier visit.
    if (!rec::FileExists(out + "/node1/taglist.ra"))
        rec::WriteFile(out + "/node1/taglist.ra", rec::TagRec("SYSOP.ZIP", 2, 0));
    // Offline and deleted records stay in the header file but are not
    // offered: the caller's list is shorter than the file.
    size_t offered = 0;
    for (const DemoFile& f : list)
        offered += (f.hdr.attr & 0x2B) == 0; // the bits the door does not offer
    std::printf("demo BBS in %s: area 1 offers %zu files (%zu records, %zu of them offline or "
                "deleted; a few of them on disk in RA/FILES/AREA1); a tag from area 2 "
                "(SYSOP.ZIP) waits in node1/taglist.ra\n",
                out.c_str(), offered, list.size(), list.size() - offered);
    return 0;
}
