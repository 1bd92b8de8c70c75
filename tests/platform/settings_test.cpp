// The settings value: read once from the command line and the environment.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cctype>

#include "tests/support/records.h"

namespace {

using rec::ScopedEnv;

// Checks how a command line and the current environment become a Settings value. Read puts a
// program name in front of the arguments it is given, so the first of them lands at argv[1], and
// it builds a new value per call. Variables are held by ScopedEnv objects, which have to exist
// before Read runs for the value to show them. Accepted values are then looked for in the fields
// and refused ones in misread, while one test compares SettingNames() with the manual page and the
// README.
Settings Read(std::initializer_list<const char*> args) {
    std::vector<const char*> v{"qrix"};
    v.insert(v.end(), args.begin(), args.end());
    return ReadSettings(static_cast<int>(v.size()), v.data());
}

// The number is read forgivingly: a blank or plus sign in front is skipped, reading stops at the
// first character that is no digit, and the result is cut to 16 bits. So 65537, which is 65536 +
// 1, gives 1, and "abc" gives 0.
TEST(Settings, ThePortIsParsedOnceTheWayTheDoorCountsIt) {
    struct Case {
        const char* arg;
        int16_t port;
    } cases[] = {{"1", 1}, {" 2", 2}, {"+3x", 3}, {"65537", 1}, {"-1", -1}, {"abc", 0}};
    for (const Case& c : cases) {
        Settings s = Read({c.arg});
        ASSERT_TRUE(s.arg.has_value());
        EXPECT_EQ(s.port, c.port) << c.arg;
    }
    // A missing argument leaves arg empty, while "abc" above fills arg although its port is 0; the
    // port alone could not tell the two apart.
    EXPECT_FALSE(Read({}).arg.has_value());
}

TEST(Settings, EveryVariableIsTaken) {
    ScopedEnv ra("RA", "C:\\RA");
    ScopedEnv con("QRIX_CONSOLE", "/dev/tty9");
    ScopedEnv base("QRIX_TAGLIST_RECNO_BASE", "1");
    ScopedEnv wait("QRIX_TELNET_WAIT", "30");
    ScopedEnv idle("QRIX_IDLE_SECONDS", "600");
    ScopedEnv p1("QRIX_PORT1", "stdio");
    // Ports 1 and 12 are set but 2 is not, so a lookup matching just part of the number would
    // return a wrong spec below.
    ScopedEnv p12("QRIX_PORT12", "fd:3");
    ScopedEnv dc("QRIX_DRIVE_C", "/srv/c");
    // The letter's case may differ between name and lookup: this lower-case d is found by
    // DriveRoot('D'), and QRIX_DRIVE_C by 'c'.
    ScopedEnv dd("QRIX_DRIVE_d", "/srv/d");
    ScopedEnv cs("QRIX_CHARSET", "utf8");
    ScopedEnv out("QRIX_OUTPUT", "lean");
    ScopedEnv keys("QRIX_KEYS", "full");
    Settings s = Read({"1"});
    EXPECT_TRUE(s.FullKeys());
    EXPECT_EQ(s.charset.value_or(""), "utf8");
    EXPECT_EQ(s.output.value_or(""), "lean");
    EXPECT_EQ(s.ra.value_or(""), "C:\\RA");
    EXPECT_EQ(s.console.value_or(""), "/dev/tty9");
    EXPECT_EQ(s.taglist_recno_base, 1);
    EXPECT_EQ(s.telnet_wait_s, 30);
    EXPECT_EQ(s.idle_seconds, 600);
    EXPECT_STREQ(s.PortSpec(1), "stdio");
    EXPECT_STREQ(s.PortSpec(12), "fd:3");
    EXPECT_EQ(s.PortSpec(2), nullptr);
    EXPECT_STREQ(s.DriveRoot('c'), "/srv/c");
    EXPECT_STREQ(s.DriveRoot('D'), "/srv/d");
    EXPECT_EQ(s.DriveRoot('E'), nullptr);
    // The environment's scoper reads the settings in force again.
    EXPECT_EQ(TheSettings().idle_seconds, 600);
}

// Unlike the port, these numbers must be understood whole: "10s" is refused rather than read as
// 10, and so are a negative value and one too large for 32 bits.
TEST(Settings, BadNumbersMeanTheDefault) {
    for (const char* v : {"", "x", "-5", "10s", "99999999999"}) {
        ScopedEnv idle("QRIX_IDLE_SECONDS", v);
        ScopedEnv wait("QRIX_TELNET_WAIT", v);
        ScopedEnv base("QRIX_TAGLIST_RECNO_BASE", v);
        Settings s = Read({});
        EXPECT_EQ(s.idle_seconds, 0) << v;
        EXPECT_EQ(s.telnet_wait_s, 0) << v;
        EXPECT_EQ(s.taglist_recno_base, 0) << v;
        // Each is named as not understood, except the empty value, which is
        // a setting left unset.
        EXPECT_EQ(s.misread.size(), *v ? 3u : 0u) << v;
    }
}

// The usual spellings of a word are that word; the setting holds it as the
// table spells it.
TEST(Settings, WordsInTheirUsualSpellings) {
    struct Case {
        const char* name;
        const char* value;
        const char* taken;
    } cases[] = {
        {"QRIX_CHARSET", "UTF-8", "utf8"},  {"QRIX_CHARSET", "utf-8", "utf8"},
        {"QRIX_CHARSET", "UTF8", "utf8"},   {"QRIX_CHARSET", "Utf_8", "utf8"},
        {"QRIX_CHARSET", "CP437", "cp437"}, {"QRIX_CHARSET", "cp-437", "cp437"},
        {"QRIX_CHARSET", "AUTO", "auto"},   {"QRIX_OUTPUT", "Lean", "lean"},
        {"QRIX_OUTPUT", "EXACT", "exact"},
    };
    for (const Case& c : cases) {
        ScopedEnv e(c.name, c.value);
        Settings s = Read({});
        // One table serves two settings, so the variable's name picks the field to look at. A
        // setting left empty shows as "(unset)" and fails the comparison.
        const auto& got = std::string(c.name) == "QRIX_CHARSET" ? s.charset : s.output;
        EXPECT_EQ(got.value_or("(unset)"), c.taken) << c.name << "=" << c.value;
        EXPECT_TRUE(s.misread.empty()) << c.name << "=" << c.value;
    }
}

// A value a setting does not know: the setting keeps its default, and the
// operator is told the setting, the value and what is used instead.
TEST(Settings, UnknownValuesAreNamedWithWhatIsUsedInstead) {
    // The third column is the text for the operator, not the field's content: a wait of 0 is
    // reported with "300", and an unknown charset with "cp437" while the charset field stays
    // empty.
    struct Case {
        const char* name;
        const char* value;
        const char* instead;
    } cases[] = {
        {"QRIX_CHARSET", "latin1", "cp437"}, {"QRIX_CHARSET", "utf 8", "cp437"},
        {"QRIX_OUTPUT", "leen", "exact"},    {"QRIX_IDLE_SECONDS", "3s", "0 (no limit)"},
        {"QRIX_TELNET_WAIT", "0", "300"},    {"QRIX_TAGLIST_RECNO_BASE", "2", "0"},
    };
    for (const Case& c : cases) {
        ScopedEnv e(c.name, c.value);
        Settings s = Read({});
        // Exactly one entry is demanded before misread[0] is read; with an empty list the lines
        // below would index past its end.
        ASSERT_EQ(s.misread.size(), 1u) << c.name << "=" << c.value;
        EXPECT_STREQ(s.misread[0].name, c.name);
        EXPECT_EQ(s.misread[0].value, c.value);
        EXPECT_STREQ(s.misread[0].instead, c.instead);
        EXPECT_FALSE(s.charset.has_value()) << c.name;
        EXPECT_FALSE(s.output.has_value()) << c.name;
    }
    // A value is kept to a length a line can show.
    ScopedEnv e("QRIX_OUTPUT", std::string(5000, 'x'));
    // at(0) throws if nothing was reported, so the test fails cleanly instead of reading a missing
    // entry. Of the 5000 characters 64 are kept.
    EXPECT_EQ(Read({}).misread.at(0).value.size(), 64u);
}

// The manual page and the README's table name every setting the door reads,
// and the manual page names none it does not.
TEST(Settings, TheManualPageHoldsEverySetting) {
    const std::string man = rec::ReadFile(std::string(QRIX_SOURCE_DIR) + "/docs/qrix.1");
    const std::string readme = rec::ReadFile(std::string(QRIX_SOURCE_DIR) + "/README.md");
    // An empty page would let the second loop below pass without checking a single name.
    ASSERT_FALSE(man.empty());
    const std::vector<std::string> names = SettingNames();
    for (const std::string& n : names) {
        // A name ending in an underscore, or QRIX_PORT, is a prefix completed by a letter or
        // number. The page sets such a name with .BI and a following space, a complete name with
        // .B and a line end.
        const bool family = n.back() == '_' || n == "QRIX_PORT";
        EXPECT_NE(man.find((family ? ".BI " : ".B ") + n + (family ? " " : "\n")),
                  std::string::npos)
            << n << " has no entry in docs/qrix.1";
        EXPECT_NE(readme.find("| `" + n), std::string::npos)
            << n << " is not in the README's table";
    }
    // The opposite direction: each mention in the page is widened to its full word, then looked up
    // among the names. A prefix accepts longer words, so QRIX_PORT12 is covered by QRIX_PORT,
    // while other names must match exactly.
    for (size_t at = man.find("QRIX_"); at != std::string::npos; at = man.find("QRIX_", at + 1)) {
        size_t end = at;
        while (end < man.size() &&
               (std::isupper(static_cast<unsigned char>(man[end])) ||
                std::isdigit(static_cast<unsigned char>(man[end])) || man[end] == '_'))
            end++;
        const std::string word = man.substr(at, end - at);
        bool known = false;
        for (const std::string& n : names)
            known = known || word == n ||
                    (word.rfind(n, 0) == 0 && (n == "QRIX_PORT" || n.back() == '_'));
        EXPECT_TRUE(known) << "docs/qrix.1 names " << word << ", which the door does not read";
    }
}

// Case is ignored but blanks are not trimmed: "FULL" counts, "full " is reported. "classic" is a
// known word and the empty value means unset, so neither is reported.
TEST(Settings, OnlyFullTurnsTheFullKeysOn) {
    struct Case {
        const char* value;
        bool full;
        bool misread;
    } cases[] = {{"full", true, false}, {"classic", false, false}, {"", false, false},
                 {"FULL", true, false}, {"full ", false, true},    {"ful", false, true}};
    for (const Case& c : cases) {
        ScopedEnv keys("QRIX_KEYS", c.value);
        EXPECT_EQ(Read({}).FullKeys(), c.full) << '"' << c.value << '"';
        EXPECT_EQ(Read({}).misread.size(), c.misread ? 1u : 0u) << '"' << c.value << '"';
    }
    EXPECT_FALSE(Read({}).FullKeys());
}

// Both spellings exist side by side, since environment names are case-sensitive here. Either one
// could serve drive C, so the choice between them has to be fixed.
TEST(Settings, UpperCaseDriveWins) {
    ScopedEnv lo("QRIX_DRIVE_c", "/lower");
    ScopedEnv up("QRIX_DRIVE_C", "/upper");
    EXPECT_STREQ(Read({}).DriveRoot('C'), "/upper");
}

} // namespace
