/*
 * Installs a test's console, line and BIOS as the door's global ones and moves into a scratch
 * directory; the destructor undoes this before the members those globals point to are destroyed.
 */
#include "tests/support/door_env.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "door/globals.h"
#include "platform/stop.h"
#include "tests/support/records.h"

DoorEnv::DoorEnv(bool remote, int avatar) {
    ResetVisit();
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
    dir = rec::MakeTempDir();
    if (!dir.empty() && chdir(dir.c_str()) != 0) dir.clear();
}

DoorEnv::~DoorEnv() {
    // The old directory comes back first, so that the scratch one is no longer current when
    // removed.
    if (!oldcwd_.empty() && chdir(oldcwd_.c_str()) != 0) {
    }
    rec::RemoveDir(dir);
    SetConsole(nullptr);
    SetFossil(nullptr);
    SetBios(nullptr);
    ResetVisit();
    ClearStop();
}
