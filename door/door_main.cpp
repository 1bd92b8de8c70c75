// The main flow, as named steps: the self-check, the command line, the
// line (local console, drop file, FOSSIL), the start screen and the status
// line, the area (configuration, file database, tag list), browsing, saving
// the tags, and the shut-down every step after the self-check ends in.
#include "door/door_main.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ansi/player.h"
#include "browse/selection.h"
#include "browse/showdesc.h"
#include "browse/view.h"
#include "comm/conio.h"
#include "comm/fossil.h"
#include "comm/input.h"
#include "comm/linemode.h"
#include "comm/output.h"
#include "comm/probe.h"
#include "door/bbsfiles.h"
#include "door/crc.h"
#include "door/globals.h"
#include "door/prep.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/notes.h"
#include "radb/fdb.h"
#include "radb/taglist.h"

const char* const kBanner = "QRIX File Tagger 1.0 - coded by the qrix developers\r\n"
                            "Thanks for calling - back to the BBS...";

namespace {

// Linux install paths outgrow the 60 characters a DOS directory had.
constexpr size_t kHomeDirBuf = PATH_MAX;
constexpr size_t kFilePathBuf = PATH_MAX + 16;

// Everything the door keeps for the run; zero-filled, so copied texts are
// always terminated.
struct DoorStorage {
    char name[kNameBuf];
    char location[kLocationBuf];
    uint16_t baud;
    char HomeDir[kHomeDirBuf];
    char FileBasePath[kBasePathBuf];
    char bbsdir[kBbsDirBuf];
    char cfgpath[kCfgPathBuf];
    char filepath[kFilePathBuf];
    VisitLists lists;
    bool keep_list;              // taglist.ra is there but could not be read: left as it is
    char unread[PATH_MAX + 128]; // why it could not be read
    char note[PATH_MAX + 256];   // for the operator, after the banner
};

} // namespace

namespace {

void DeriveHomeDir(const char* exe, char* home) {
    home[0] = 0;
    if (!exe) return;
    const char* slash = std::strrchr(exe, '/');
    if (!slash) return;
    size_t len = static_cast<size_t>(slash - exe);
    if (len >= kHomeDirBuf) len = kHomeDirBuf - 1;
    std::memcpy(home, exe, len);
    home[len] = 0;
}

// `note`: a failure the operator must still read when the door has gone; it
// follows the banner, since the remote clearing below would wipe it before
// the screen is ever shown.
void Shutdown(DoorStorage& st, const char* note = nullptr) {
    Console& con = TheConsole();
    std::snprintf(st.filepath, sizeof st.filepath, "%s/dos.fnt", st.HomeDir);
    Font(st.filepath);
    if (PORT == -1)
        operator_msg("\n\n");
    else
        cls();
    block(1, "%s", kBanner);
    if (!con.has_terminal()) OperatorText(kBanner, std::strlen(kBanner));
    if (note) operator_msg("%s", note);
    operator_msg("\n\n");
    Fsl_Off();
    con.present();
}

// The status line, local screen only, yellow on blue. The caller's name and
// location come from the drop file: a control byte in them is shown as a
// space, and the text is cut at the row's end, so that the row holds its
// text and the screen never scrolls under it.
void StatusLine(const DoorStorage& st) {
    constexpr int kStatusAttr = 14 + 16 * 1;
    char text[kNameBuf + kLocationBuf + 64] = {};
    if (PORT == -1)
        std::snprintf(text, sizeof text, "Local Mode. <Esc> to quit");
    else
        std::snprintf(text, sizeof text, "%s of %s (%u bps) - Area #%d", st.name, st.location,
                      st.baud, Area);
    text[Screen::W] = 0;
    for (char& c : text)
        if (c) c = static_cast<char>(SafeByte(static_cast<uint8_t>(c)));
    gotoxy(1, 25);
    textcolor(14);
    textbackground(1);
    clreol();
    blok(0, 24, text, kStatusAttr);
    // The cursor where printing the text would have left it.
    const int len = static_cast<int>(std::strlen(text));
    gotoxy(len < Screen::W ? len + 1 : Screen::W, 25);
}

// Why the file at `path` could not be had, for the operator's line; `e`
// is the error the attempt left.
const char* Reason(const char* path, int e) {
    struct stat sb;
    const std::string p = FindPath(path);
    if (::stat(p.c_str(), &sb) != 0) return std::strerror(errno);
    if (!S_ISREG(sb.st_mode)) return "not a regular file";
    if (e == EWOULDBLOCK) return "held by another program";
    return e ? std::strerror(e) : "cannot be read";
}

// The start screen's file: QRIX_START_SCREEN, or tag.ans in the door's
// directory. One that cannot be opened is a frameless screen, and the
// operator is told where the door looked.
void StartScreenPath(DoorStorage& st) {
    const auto& named = TheSettings().start_screen;
    if (named && !named->empty())
        std::snprintf(st.filepath, sizeof st.filepath, "%s", named->c_str());
    else
        std::snprintf(st.filepath, sizeof st.filepath, "%s/tag.ans", st.HomeDir);
    UniqueFile f(OpenRead(st.filepath));
    if (!f) OperatorNote("qrix: no start screen at %s", st.filepath);
}

// For a DOS path (C:\RA) that was not found and whose drive no
// QRIX_DRIVE_<letter> maps: how to tell the door where the drive is. Empty
// for any other path (a mapped one is shown as the Linux path it became).
std::string DosHint(const char* path, int e) {
    const unsigned char d = static_cast<unsigned char>(path[0]);
    if (e != ENOENT && e != ENOTDIR) return {};
    if (!std::isalpha(d) || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return {};
    const char letter = static_cast<char>(std::toupper(d));
    if (TheSettings().DriveRoot(letter)) return {};
    return std::string(" (a DOS path: set QRIX_DRIVE_") + letter +
           " to the directory that is drive " + letter + ":)";
}

// ENOENT or ENOTDIR when nothing is found at `path`, else 0.
int NotFound(const char* path) {
    struct stat sb;
    const std::string p = FindPath(path);
    if (::stat(p.c_str(), &sb) == 0) return 0;
    return errno == ENOENT || errno == ENOTDIR ? errno : 0;
}

// A failure that the operator reads on a cleared screen in light grey; the
// visit goes on to the shut-down.
bool FailCleared(const char* msg) {
    chcoul(37, 40, 0);
    clrscr();
    operator_msg("%s", msg);
    return false;
}

// The executable must be the one that was built. When it is not, the door
// ends at once, without the shut-down: nothing of it can be trusted.
bool SelfCheck(const DoorHost& host) {
    if (!host.check_crc) return true;
    int err = 0;
    const int crc = CheckCrc(host.exe_path, &err);
    if (crc == kCrcUnreadable)
        operator_msg("\nqrix: cannot read its own executable %s for the self-check: %s\n\n",
                     host.exe_path ? host.exe_path : "", std::strerror(err));
    else if (crc != kCrcOk) {
        operator_msg("\nCRC ERROR\n\nVirus?!\n\n");
        OperatorNote("qrix: the executable was changed, for example stripped: install it with make "
                     "install");
    }
    if (crc == kCrcOk) return true;
    TheConsole().present();
    return false;
}

// The door's own directory, the syntax request, the port (counted from 1 on
// the command line).
bool CommandLine(DoorStorage& st, const DoorHost& host) {
    const Settings& cfg = TheSettings();
    const char* arg = cfg.arg ? cfg.arg->c_str() : nullptr;
    DeriveHomeDir(host.exe_path, st.HomeDir);
    if (arg && (strcasecmp(arg, "/?") == 0 || std::strcmp(arg, "-h") == 0 ||
                std::strcmp(arg, "--help") == 0)) {
        operator_msg("\nSyntax: QRIX.EXE *P *X *M\n\n (*P is the serial port number)");
        return false;
    }
    if (arg) PORT = static_cast<int16_t>(cfg.port - 1);
    return true;
}

// The local console, who is calling and how (the drop file), and the
// caller's line: hardware flow control, nothing stale either way, and the
// caller still there.
bool Line(DoorStorage& st, const DoorHost& host) {
    textbackground(0);
    clrscr();
    nobreak();
    keyrepeat();
    ExitInfo(st.name, st.location, &st.baud);
    SetLineSpeed(st.baud);
    // The caller's last call, for the full key set's new files (none on a local call).
    SetLastCall(PORT == -1 || !TheSettings().FullKeys() ? 0 : LastCallDate());
    if (PORT == -1 && !TheConsole().has_terminal() && host.local_console && host.local_console()) {
        // Standard input and output were kept for the line; the call is
        // local, so they are the operator's terminal.
        textbackground(0);
        clrscr();
        keyrepeat();
    }
    if (PORT == -1 && !TheConsole().has_terminal()) {
        operator_msg("qrix: local mode needs the operator's terminal, and there is none.\n");
        return false;
    }
    textbackground(0);
    if (Fsl_On() == 1) return FailCleared("\nFossil Driver not found.\n\n");
    Fsl_Flow();
    Fsl_Flush_Output();
    Fsl_Flush_Input();
    if (FslCD()) return FailCleared("Carrier Lost.\n\n");
    return true;
}

// QRIX_CHARSET=auto asked of the caller's terminal before it sees anything;
// both screens cleared, the door's font, the start screen, and the status
// line under it.
bool StartScreen(DoorStorage& st) {
    LineProbe();
    cls();
    std::snprintf(st.filepath, sizeof st.filepath, "%s/pexil.fnt", st.HomeDir);
    Font(st.filepath);
    StartScreenPath(st);
    Ansi(st.filepath);
    // The start screen's pause waited out the idle limit: nothing was
    // browsed, so the visit ends with the tag list as it was.
    if (IdleOver()) {
        chcoul(37, 40, 0);
        clrscr();
        return false;
    }
    StatusLine(st);
    // The caller's output and character set at the right end (short of
    // the last cell, whose writing would scroll the screen).
    if (PORT != -1) {
        char note[64];
        const char *out = LineOutputNote(), *cs = LineCharsetNote();
        std::snprintf(note, sizeof note, "%s%s%s", out, *out && *cs ? ", " : "", cs);
        if (*note) {
            gotoxy(Screen::W - static_cast<int>(std::strlen(note)), 25);
            lprintf("%s", note);
        }
    }
    return true;
}

// Where the file database is, the area's files, the tags so far, and the
// names to show.
bool LoadArea(DoorStorage& st) {
    errno = 0;
    if (ReadConfig(st.bbsdir, st.cfgpath, st.FileBasePath) != 0) {
        const char* why = Reason(st.cfgpath, errno);
        OperatorNote("qrix: configuration %s: %s%s", st.cfgpath, why,
                     DosHint(st.cfgpath, NotFound(st.cfgpath)).c_str());
        operator_msg("\n\nErreur - %s introuvable ou inaccessible.", st.cfgpath);
        return false;
    }
    VisitLists& l = st.lists;
    errno = 0;
    l.n = ReadFdb(st.FileBasePath, l.files);
    if (l.n == -1) {
        const int e = errno;
        char hdr[kAreaPathBuf];
        AreaPath(hdr, sizeof hdr, st.FileBasePath, Area, FdbFile::kHeader);
        OperatorNote("qrix: file database %s: %s%s", hdr, Reason(hdr, e),
                     DosHint(hdr, NotFound(hdr)).c_str());
        return FailCleared("La base de fichiers RA est introuvable!");
    }
    // A list that is there but cannot be read is left as it is.
    st.keep_list = ReadTagList(&l.tags, st.unread, sizeof st.unread) == 2;
    for (int i = 0; i < l.n; i++)
        std::memcpy(l.filenames[i], l.files[i].Name, 13);
    return true;
}

// The tag list for the BBS. Returns the note the operator reads after the
// banner when it could not be saved, else nullptr.
const char* SaveTags(DoorStorage& st) {
    chcoul(37, 40, 0);
    clrscr();
    if (st.keep_list) {
        std::snprintf(st.note, sizeof st.note,
                      "\n\nErreur - %s\ntaglist.ra could not be read: it was left as it was, and "
                      "the tags of this visit were not saved.",
                      st.unread);
        return st.note;
    }
    if (CompileTagList(st.FileBasePath, &st.lists.tags) == 0) return nullptr;
    const int e = errno;
    char cwd[PATH_MAX];
    std::string at = FindPath("taglist.ra");
    if (at.find('/') != std::string::npos) at = "taglist.ra";
    if (getcwd(cwd, sizeof cwd)) at = std::string(cwd) + "/" + at;
    const char* why = e ? std::strerror(e) : "cannot be written";
    std::snprintf(st.note, sizeof st.note,
                  "\n\nErreur - taglist.ra could not be written: your tags were not saved.\n"
                  "%s: %s",
                  at.c_str(), why);
    OperatorNote("qrix: tag list %s: %s: the tags of this visit were not saved", at.c_str(), why);
    return st.note;
}

// The visit after the self-check, step by step. A step that fails has told
// the operator why; every way out goes on to the shut-down, with the note
// that the operator must still read then.
const char* Visit(DoorStorage& st, const DoorHost& host) {
    if (!CommandLine(st, host)) return nullptr;
    if (!Line(st, host)) return nullptr;
    if (!StartScreen(st)) return nullptr;
    if (!LoadArea(st)) return nullptr;
    Browsing(st.lists, st.FileBasePath);
    return SaveTags(st);
}

} // namespace

SelectionEnd FileList(VisitLists& l, const char* basepath) {
    return Selection(l.filenames, l.n, kFileListLayout, basepath, l.files, &l.tags);
}

SelectionEnd TagList(VisitLists& l, const char* basepath) {
    for (int i = 0; i < l.tags.NbTag; i++)
        std::memcpy(l.tagnames[i], l.tags[i].Name, 13);
    return Selection(l.tagnames, l.tags.NbTag, kTagListLayout, basepath, l.files, &l.tags);
}

SelectionEnd Browsing(VisitLists& l, const char* basepath) {
    // The caller's rows 1-24 follow the operator's screen meanwhile.
    LineScreenBegins();
    SelectionEnd end;
    while ((end = FileList(l, basepath)) == SelectionEnd::EditTags)
        TagList(l, basepath);
    LineScreenEnds();
    return end;
}

int door_main(int argc, const char* const* argv, const DoorHost& host) {
    static DoorStorage st;
    std::memset(&st, 0, sizeof st);
    ResetVisit();
    if (!host.settings_read) SetSettings(ReadSettings(argc, argv));
    SetOperatorLog(TheSettings().log ? TheSettings().log->c_str() : nullptr);
    SetLineSettings(ReadLineSettings());
    NoteMisreadSettings(TheSettings());
    std::strcpy(st.bbsdir, ".");
    if (!SelfCheck(host)) return 0;
    Shutdown(st, Visit(st, host));
    return 0;
}
