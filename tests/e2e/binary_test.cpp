// The built door as a program: the syntax request, the self-check, and
// Ctrl-C / Ctrl-Break that must not end it.
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/e2e_common.h"

TEST(Binary, SyntaxRequest) {
    rec::TempDir t;
    DoorProcess d;
    d.line = LineKind::kNone;
    d.operator_console = false;
    d.args = {"/?"};
    d.cwd = t.path();
    d.stderr_path = t / "err";
    ASSERT_TRUE(d.start());
    EXPECT_EQ(d.wait(5000), 0);
    std::string err = rec::ReadFile(t / "err");
    const std::string want =
        "\nSyntax: QRIX.EXE *P *X *M\n\n (*P is the serial port number)\n\nQRIX File Tagger";
    EXPECT_EQ(err.substr(0, want.size()), want);
    EXPECT_EQ(err.size() >= 2 ? err.substr(err.size() - 2) : err, "\n\n");
}

TEST(Binary, ChangedCopyFailsItsSelfCheck) {
    E2eBbs b(3);
    std::string bin = rec::ReadFile(b.doordir + "/qrix");
    ASSERT_GT(bin.size(), 1000u);
    // One byte changed where it is never run (the compiler's note in the
    // file), so that only the self-check can tell.
    size_t at = bin.find("GCC: (");
    if (at == std::string::npos) at = bin.size() / 2;
    bin[at + 1] ^= 0x01;
    rec::WriteFile(b.doordir + "/qrix", bin);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    d.operator_console = false;
    d.stderr_path = b.bbs.root / "err";
    ASSERT_TRUE(d.start());
    EXPECT_EQ(d.wait(5000), 0);
    EXPECT_EQ(rec::ReadFile(b.bbs.root / "err"),
              "\nCRC ERROR\n\nVirus?!\n\n"
              "qrix: the executable was changed, for example stripped: install it with make "
              "install\n");
    EXPECT_EQ(d.read_caller(50, 200), ""); // the line was never opened
}

// The sanitizers' runtime alone needs more address space and descriptors
// than these limits leave: there the limits test the runtime, not the door.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_SANITIZERS()                                                                    \
    GTEST_SKIP() << "a door built with the sanitizers cannot start under these limits"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

// Under tight limits the door still ends as it always does: exit code 0.
TEST(Binary, SmallAddressSpaceEndsWithExitCodeZero) {
    SKIP_UNDER_SANITIZERS();
    E2eBbs b(3);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    d.operator_console = false;
    d.stderr_path = b.bbs.root / "err";
    d.as_limit = 12L << 20;
    ASSERT_TRUE(d.start());
    d.read_caller(300, 2000);
    d.send("q");
    EXPECT_EQ(d.wait(5000), 0) << rec::ReadFile(b.bbs.root / "err");
}

// An executable the self-check cannot open is not a changed one.
TEST(Binary, SelfCheckWithoutDescriptorsSaysWhy) {
    SKIP_UNDER_SANITIZERS();
    E2eBbs b(3);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    d.stderr_path = b.bbs.root / "err";
    d.nofile_limit = 5;
    ASSERT_TRUE(d.start());
    EXPECT_EQ(d.wait(5000), 0);
    const std::string err = rec::ReadFile(b.bbs.root / "err");
    EXPECT_EQ(err.find("Virus"), std::string::npos) << err;
    EXPECT_NE(err.find("cannot read its own executable"), std::string::npos) << err;
    EXPECT_NE(err.find("Too many open files"), std::string::npos) << err;
}

TEST(Binary, CtrlCDoesNotEndTheDoor) {
    E2eBbs b(5);
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(d.start());
    std::string c, o;
    d.read_both(c, o);
    // Ctrl-C and Ctrl-\ typed at the local keyboard, and the signals too.
    ASSERT_EQ(write(d.op.master, "\x03\x1c", 2), 2);
    kill(d.pid, SIGINT);
    kill(d.pid, SIGQUIT);
    d.read_both(c, o);
    int st = 0;
    EXPECT_EQ(waitpid(d.pid, &st, WNOHANG), 0) << "the door ended";
    d.send("q");
    EXPECT_EQ(d.wait(5000), 0);
}

// A stripped copy, the common way a door gets changed: the operator's line
// says why it stops and what to do.
TEST(Binary, StrippedCopySaysWhy) {
    E2eBbs b(3);
    const std::string bin = b.doordir + "/qrix";
    if (system(("strip " + bin + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no strip here";
    DoorProcess d;
    b.setup(d, LineKind::kDevice, false);
    ASSERT_TRUE(d.start());
    std::string o = d.read_operator(300, 3000);
    EXPECT_EQ(d.wait(5000), 0);
    o += d.read_operator(100, 1000);
    EXPECT_NE(o.find("qrix: the executable was changed, for example stripped: install it with "
                     "make install\n"),
              std::string::npos)
        << o;
}
