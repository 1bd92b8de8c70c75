/*
 * Fills a BBS fixture with numbered, predictable files and a runnable copy of the door, points a
 * DoorProcess at it, and finds the highlighted file name on the caller's screen.
 */
#include "tests/e2e/e2e_common.h"

#include <sys/stat.h>

E2eBbs::E2eBbs(int nfiles, const std::string& ans) {
    for (int i = 0; i < nfiles; i++) {
        rec::BbsFile f;
        char name[32];
        // Twelve characters up to FILE9999.ZIP, the length BarName cuts out.
        std::snprintf(name, sizeof name, "FILE%04d.ZIP", i + 1);
        f.hdr.name = name;
        f.hdr.size = 1000 * (i + 1) + i;
        f.hdr.downloads = static_cast<int16_t>(i * 3);
        f.hdr.attr = (i % 5 == 0) ? 4 : 0;
        f.hdr.str2 = "Uploader";
        f.hdr.v168 = static_cast<uint16_t>(i);
        f.desc = "Description of file " + std::to_string(i + 1) +
                 "\r\nSecond line of the description\r\n";
        files.push_back(f);
    }
    bbs.AddArea(1, files);
    doordir = bbs.root.path() + "/door";
    rec::MakeDirs(doordir);
    std::string bin = rec::ReadFile(QRIX_BINARY);
    rec::WriteFile(doordir + "/qrix", bin);
    chmod((doordir + "/qrix").c_str(), 0755);
    if (!ans.empty()) rec::WriteFile(doordir + "/tag.ans", ans);
}

// Starts nothing, so a test can still adjust d before calling start().
void E2eBbs::setup(DoorProcess& d, LineKind line, bool avatar, uint16_t baud) {
    d.binary = doordir + "/qrix";
    d.line = line;
    d.cwd = bbs.nodedir;
    d.env["RA"] = bbs.bbsdir;
    d.args = {"1"};
    bbs.WriteExitInfo(baud, "Test Caller", "Pty Town", avatar ? 2 : 0, 1);
}

std::string BarName(const VtermScreen& s) {
    for (int r = 2; r <= 24; r++) {
        const std::string t = s.row_text(r);
        // row_text counts rows from 1 but cell from 0, hence r - 1; the mask drops the foreground
        // and top bits, and names outside the bar are passed over.
        for (size_t p = t.find("FILE"); p != std::string::npos; p = t.find("FILE", p + 1))
            if ((s.cell(static_cast<int>(p), r - 1).attr & 0x70) == 0x10) return t.substr(p, 12);
    }
    return "";
}
