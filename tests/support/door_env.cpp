#include "tests/support/door_env.h"

#include <climits>
#include <cstdlib>
#include <ftw.h>
#include <unistd.h>

#include "door/globals.h"
#include "platform/stop.h"

std::string MakeScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qrix-test-XXXXXX";
    char* d = mkdtemp(tmpl.data());
    return d ? std::string(d) : std::string();
}

static int RemoveOne(const char* p, const struct stat*, int, struct FTW*) {
    chmod(p, 0700);
    return remove(p);
}

void RemoveTree(const std::string& path) {
    if (path.empty()) return;
    // Directories made read-only by a test still have to go.
    nftw(
        path.c_str(), [](const char* p, const struct stat*, int type, struct FTW*) {
            if (type == FTW_D || type == FTW_DNR) chmod(p, 0700);
            return 0;
        },
        16, FTW_PHYS);
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

DoorEnv::DoorEnv(bool remote, int avatar) {
    ResetGlobals();
    ClearStop();
    PORT = remote ? 0 : -1;
    AVT_MODE = static_cast<uint8_t>(avatar);
    con.terminal = true;
    con.esc_when_empty = true;
    SetConsole(&con);
    SetFossil(&line);
    SetBios(&bios);
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) oldcwd_ = cwd;
    dir = MakeScratchDir();
    if (!dir.empty() && chdir(dir.c_str()) != 0) dir.clear();
}

DoorEnv::~DoorEnv() {
    if (!oldcwd_.empty() && chdir(oldcwd_.c_str()) != 0) {
    }
    RemoveTree(dir);
    SetConsole(nullptr);
    SetFossil(nullptr);
    SetBios(nullptr);
    ResetGlobals();
    ClearStop();
}
