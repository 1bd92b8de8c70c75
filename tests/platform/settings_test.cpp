// The settings value: read once from the command line and the environment.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include "tests/support/records.h"

namespace {

using rec::ScopedEnv;

Settings Read(std::initializer_list<const char*> args) {
    std::vector<const char*> v{"qrix"};
    v.insert(v.end(), args.begin(), args.end());
    return ReadSettings(static_cast<int>(v.size()), v.data());
}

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
    EXPECT_FALSE(Read({}).arg.has_value());
}

TEST(Settings, EveryVariableIsTaken) {
    ScopedEnv ra("RA", "C:\\RA");
    ScopedEnv con("QRIX_CONSOLE", "/dev/tty9");
    ScopedEnv base("QRIX_TAGLIST_RECNO_BASE", "1");
    ScopedEnv wait("QRIX_TELNET_WAIT", "30");
    ScopedEnv idle("QRIX_IDLE_SECONDS", "600");
    ScopedEnv p1("QRIX_PORT1", "stdio");
    ScopedEnv p12("QRIX_PORT12", "fd:3");
    ScopedEnv dc("QRIX_DRIVE_C", "/srv/c");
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

TEST(Settings, BadNumbersMeanTheDefault) {
    for (const char* v : {"", "x", "-5", "10s", "99999999999"}) {
        ScopedEnv idle("QRIX_IDLE_SECONDS", v);
        ScopedEnv wait("QRIX_TELNET_WAIT", v);
        ScopedEnv base("QRIX_TAGLIST_RECNO_BASE", v);
        Settings s = Read({});
        EXPECT_EQ(s.idle_seconds, 0) << v;
        EXPECT_EQ(s.telnet_wait_s, 0) << v;
        EXPECT_EQ(s.taglist_recno_base, 0) << v;
    }
}

TEST(Settings, OnlyFullTurnsTheFullKeysOn) {
    struct Case {
        const char* value;
        bool full;
    } cases[] = {{"full", true},  {"classic", false}, {"", false},
                 {"FULL", false}, {"full ", false},   {"ful", false}};
    for (const Case& c : cases) {
        ScopedEnv keys("QRIX_KEYS", c.value);
        EXPECT_EQ(Read({}).FullKeys(), c.full) << '"' << c.value << '"';
    }
    EXPECT_FALSE(Read({}).FullKeys());
}

TEST(Settings, UpperCaseDriveWins) {
    ScopedEnv lo("QRIX_DRIVE_c", "/lower");
    ScopedEnv up("QRIX_DRIVE_C", "/upper");
    EXPECT_STREQ(Read({}).DriveRoot('C'), "/upper");
}

} // namespace
