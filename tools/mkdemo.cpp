// Builds the demo BBS from demo/: a RemoteAccess configuration, file areas
// 1 and 2 (header and description files), the door's own directory with a
// copy of the door, its start screen and fonts, a node directory for the
// caller, and a drop file of a remote caller for the telnet demo.
//
//     mkdemo DEMO_SOURCE_DIR OUTPUT_DIR DOOR_BINARY
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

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
            // 1994-06-01 plus a few days per file, as a DOS date and time.
            unsigned day = 1u + static_cast<unsigned>(n % 28);
            f.hdr.date = ((14u << 9 | 6u << 5 | day) << 16) | (12u << 11);
            f.hdr.str2 = "Demo Uploader";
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
                "deleted); a tag from area 2 (SYSOP.ZIP) waits in node1/taglist.ra\n",
                out.c_str(), offered, list.size(), list.size() - offered);
    return 0;
}
