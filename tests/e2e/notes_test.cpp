// The real door telling the operator what it did not understand or could
// not find: settings with values it does not know, the start screen's file,
// DOS paths without their drive.
#include "tests/e2e/e2e_common.h"

namespace {

// One visit without an operator's terminal, the caller leaving at once; the
// door's standard error (the operator's notes) and what the caller got.
struct Visit {
    std::string err, caller;
    int rc = -1;
};

Visit VisitOnce(E2eBbs& b, const std::map<std::string, std::string>& env,
                LineKind line = LineKind::kDevice) {
    DoorProcess d;
    b.setup(d, line, false);
    d.operator_console = false;
    d.stderr_path = b.bbs.root / "err";
    for (const auto& [k, v] : env)
        d.env[k] = v;
    Visit v;
    if (!d.start()) return v;
    v.caller = d.read_caller(300, 5000);
    d.send("Q");
    v.rc = d.wait(5000);
    v.err = rec::ReadFile(b.bbs.root / "err");
    return v;
}

size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

} // namespace

// Values a setting does not know are named, one line each, with what the
// door uses instead; the usual spellings of a known word are no news.
TEST(Notes, SettingsSayWhatTheyDidNotUnderstand) {
    E2eBbs b(5, "\x1b[1;1H\xdbSTART");
    Visit v = VisitOnce(b, {{"QRIX_OUTPUT", "leen"},
                            {"QRIX_IDLE_SECONDS", "3s"},
                            {"QRIX_CHARSET", "UTF-8"},
                            {"QRIX_TAGLIST_RECNO_BASE", "one"}});
    EXPECT_EQ(v.rc, 0);
    for (const char* want :
         {"qrix: setting QRIX_OUTPUT=leen not understood: exact is used instead\n",
          "qrix: setting QRIX_IDLE_SECONDS=3s not understood: 0 (no limit) is used instead\n",
          "qrix: setting QRIX_TAGLIST_RECNO_BASE=one not understood: 0 is used instead\n"})
        EXPECT_EQ(Count(v.err, want), 1u) << want << "in:\n" << v.err;
    EXPECT_EQ(v.err.find("QRIX_CHARSET"), std::string::npos) << v.err;
    // UTF-8 was taken: the start screen's full block went out as U+2588.
    EXPECT_NE(v.caller.find("FILE0001.ZIP"), std::string::npos);
    EXPECT_NE(v.caller.find("\xe2\x96\x88START"), std::string::npos) << "no UTF-8 block";
}

// QRIX_START_SCREEN names the picture; a missing one is one note that says
// where the door looked, and the door goes on without a frame.
TEST(Notes, StartScreenFromItsSettingOrOneNoteWhereItIsMissing) {
    E2eBbs b(5, "\x1b[1;1HBESIDE THE DOOR");
    const std::string own = b.bbs.root / "my.ans";
    rec::WriteFile(own, "\x1b[1;1HTHE SYSOP'S OWN");
    struct Case {
        const char* what;
        std::string setting; // empty: unset
        const char* shown;   // on the caller's screen, or null
        std::string note;    // the note, or empty for none
    } cases[] = {
        {"unset", "", "BESIDE THE DOOR", ""},
        {"named", own, "THE SYSOP'S OWN", ""},
        {"named, missing", own + ".gone", nullptr, "qrix: no start screen at " + own + ".gone\n"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> env;
        if (!c.setting.empty()) env["QRIX_START_SCREEN"] = c.setting;
        Visit v = VisitOnce(b, env);
        EXPECT_EQ(v.rc, 0) << c.what;
        if (c.shown) {
            EXPECT_NE(v.caller.find(c.shown), std::string::npos) << c.what;
        }
        EXPECT_NE(v.caller.find("FILE0001.ZIP"), std::string::npos) << c.what;
        if (c.note.empty())
            EXPECT_EQ(v.err.find("no start screen"), std::string::npos) << c.what << ": " << v.err;
        else
            EXPECT_EQ(Count(v.err, c.note), 1u) << c.what << ": " << v.err;
    }
    // The default place, missing.
    ASSERT_EQ(unlink((b.doordir + "/tag.ans").c_str()), 0);
    Visit v = VisitOnce(b, {});
    EXPECT_EQ(Count(v.err, "qrix: no start screen at " + b.doordir + "/tag.ans\n"), 1u) << v.err;
}

// A DOS path that is not found says which variable maps its drive; one whose
// drive is mapped is named as the path it became.
TEST(Notes, DosPathNotFoundHintsAtTheDrive) {
    struct Case {
        const char* what;
        std::string ra;
        std::string drive_c; // QRIX_DRIVE_C, or empty
        std::string want;
    };
    E2eBbs b(5);
    const std::string root = b.bbs.root.path();
    const Case cases[] = {
        {"no drive", "C:\\RA", "",
         "qrix: configuration C:/RA/config.ra: No such file or directory (a DOS path: set "
         "QRIX_DRIVE_C to the directory that is drive C:)\n"},
        {"drive mapped", "C:\\RA", root + "/nowhere",
         "qrix: configuration " + root + "/nowhere/RA/config.ra: No such file or directory\n"},
        {"not DOS", root + "/nothing", "",
         "qrix: configuration " + root + "/nothing/config.ra: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> env{{"RA", c.ra}};
        if (!c.drive_c.empty()) env["QRIX_DRIVE_C"] = c.drive_c;
        Visit v = VisitOnce(b, env);
        EXPECT_EQ(v.rc, 0) << c.what;
        EXPECT_EQ(Count(v.err, c.want), 1u) << c.what << ":\n" << v.err;
    }
    // The configuration found through the drive, the file database's DOS
    // path not.
    rec::WriteFile(b.bbs.bbsdir + "/config.ra", rec::ConfigRa("D:\\FILES"));
    Visit v = VisitOnce(b, {{"RA", b.bbs.bbsdir}});
    EXPECT_EQ(Count(v.err, "qrix: file database D:/FILES/hdr/fdb1.hdr: No such file or directory "
                           "(a DOS path: set QRIX_DRIVE_D to the directory that is drive D:)\n"),
              1u)
        << v.err;
}
