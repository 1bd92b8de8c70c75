// The tag list is never left half-written: a writer killed at any moment,
// a directory that refuses the new file and a write that fails part way
// all leave the old list or the new one, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "door/globals.h"
#include "radb/taglist.h"
#include "tests/support/records.h"

namespace {

// Waits for the child at most `seconds`, then kills it. Returns its status.
int Reap(pid_t pid, int seconds) {
    int status = 0;
    for (int i = 0; i < seconds * 100; i++) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

class TagListCrash : public ::testing::Test {
  protected:
    rec::BbsFixture bbs;
    rec::ScopedCwd cwd{bbs.nodedir};
    rec::ScopedEnv base{"QRIX_TAGLIST_RECNO_BASE", nullptr};
    TagTable a, b;

    void SetUp() override {
        ASSERT_TRUE(cwd.ok());
        ResetVisit();
        std::vector<rec::HdrRec> recs;
        for (int i = 0; i < 100; i++) {
            rec::HdrRec h;
            h.name = "F" + std::to_string(i);
            h.size = i * 1000;
            h.str2 = "uploader" + std::to_string(i);
            recs.push_back(h);
        }
        rec::WriteFile(bbs.HdrPath(1), rec::HdrFile(recs));
        std::memset(&a, 0, sizeof a);
        std::memset(&b, 0, sizeof b);
        for (int i = 0; i < MAX_TAGS; i++) {
            std::snprintf(a[i].Name, sizeof a[i].Name, "OLD%d.ZIP", i);
            std::snprintf(b[i].Name, sizeof b[i].Name, "NEW%d.ZIP", i);
            a[i].Area = b[i].Area = 1;
            a[i].RecNo = static_cast<int16_t>(i);
            b[i].RecNo = static_cast<int16_t>(99 - i);
        }
    }
    void TearDown() override { ResetVisit(); }

    std::string Write(TagTable& t, int n) {
        t.NbTag = static_cast<int16_t>(n);
        EXPECT_EQ(CompileTagList(bbs.filesdir.c_str(), &t), 0);
        return rec::ReadFile(bbs.TagListPath());
    }
};

TEST_F(TagListCrash, KilledWriterLeavesOldOrNewListWhole) {
    const std::string newer = Write(b, MAX_TAGS);
    const std::string older = Write(a, MAX_TAGS);
    ASSERT_EQ(older.size(), 5000u);
    ASSERT_NE(older, newer);
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delay(0, 4000);
    for (int round = 0; round < 60; round++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(20); // never outlives a test run
            a.NbTag = b.NbTag = MAX_TAGS;
            for (;;) {
                CompileTagList(bbs.filesdir.c_str(), &b);
                CompileTagList(bbs.filesdir.c_str(), &a);
            }
        }
        usleep(static_cast<useconds_t>(delay(rng)));
        kill(pid, SIGKILL);
        Reap(pid, 10);
        std::string now = rec::ReadFile(bbs.TagListPath());
        ASSERT_TRUE(now == older || now == newer)
            << "round " << round << ": list of " << now.size() << " bytes is neither list";
    }
    // Only scratch files of the killed writers are beside it.
    for (const std::string& name : rec::ListDir(bbs.nodedir))
        EXPECT_TRUE(name == "taglist.ra" || name.rfind(".taglist.ra.", 0) == 0) << name;
}

TEST_F(TagListCrash, ReadOnlyDirectoryKeepsTheOldList) {
    const std::string older = Write(a, 10);
    // A user other than root, so that the directory's mode is obeyed.
    ASSERT_EQ(chmod(bbs.root.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(bbs.nodedir.c_str(), 0555), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(20);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        b.NbTag = 20;
        _exit(CompileTagList(bbs.filesdir.c_str(), &b));
    }
    int status = Reap(pid, 20);
    chmod(bbs.nodedir.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "CompileTagList's result";
    EXPECT_EQ(rec::ReadFile(bbs.TagListPath()), older);
    EXPECT_EQ(rec::ListDir(bbs.nodedir), std::vector<std::string>{"taglist.ra"});
}

// The directory refuses a new file, the list is the user's own: it is
// rewritten in place, whole, or left as it was.
class InPlace : public TagListCrash {
  protected:
    // Runs CompileTagList of n tags of `b` as user 65534 in a read-only node
    // directory, with files limited to fsize bytes; its result.
    int Run(int n, long fsize) {
        EXPECT_EQ(chmod(bbs.root.path().c_str(), 0755), 0);
        EXPECT_EQ(chmod(bbs.nodedir.c_str(), 0555), 0);
        pid_t pid = fork();
        if (pid == 0) {
            alarm(20);
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
            if (fsize >= 0 && setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(99);
            b.NbTag = static_cast<int16_t>(n);
            _exit(CompileTagList(bbs.filesdir.c_str(), &b));
        }
        int status = Reap(pid, 20);
        chmod(bbs.nodedir.c_str(), 0755);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void OwnList(const std::string& path) { EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0); }
};

TEST_F(InPlace, WritableListInReadOnlyDirectoryIsRewritten) {
    Write(a, 30);
    OwnList(bbs.TagListPath());
    EXPECT_EQ(Run(10, -1), 0);
    const std::string now = rec::ReadFile(bbs.TagListPath());
    ASSERT_EQ(now.size(), 500u) << "shorter than the old list: its tail is cut off";
    EXPECT_EQ(rec::ParseTagRec(now.substr(450)).name, "NEW9.ZIP");
    EXPECT_EQ(rec::ListDir(bbs.nodedir), std::vector<std::string>{"taglist.ra"});
}

TEST_F(InPlace, ListThatCannotGrowWholeStaysAsItWas) {
    const std::string older = Write(a, 10);
    OwnList(bbs.TagListPath());
    EXPECT_EQ(Run(50, 1000), 1);
    EXPECT_EQ(rec::ReadFile(bbs.TagListPath()), older);
}

TEST_F(InPlace, LinkIsNotWrittenThrough) {
    const std::string target = bbs.root.path() + "/elsewhere";
    rec::WriteFile(target, "untouched");
    OwnList(target);
    ASSERT_EQ(symlink(target.c_str(), bbs.TagListPath().c_str()), 0);
    EXPECT_EQ(Run(10, -1), 1);
    EXPECT_EQ(rec::ReadFile(target), "untouched");
}

TEST_F(TagListCrash, WriteFailingPartWayKeepsTheOldList) {
    const std::string older = Write(a, 10);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(20);
        // As a full disk would: no file may grow past 120 bytes.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{120, 120};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(99);
        b.NbTag = 50;
        _exit(CompileTagList(bbs.filesdir.c_str(), &b));
    }
    int status = Reap(pid, 20);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(rec::ReadFile(bbs.TagListPath()), older);
    EXPECT_EQ(rec::ListDir(bbs.nodedir), std::vector<std::string>{"taglist.ra"})
        << "the scratch file is removed";
}

} // namespace
