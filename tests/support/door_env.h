// A test's door: headless console, scripted line and recording BIOS
// installed, the visit's state reset as the main flow resets it
// (ResetVisit), and a scratch directory as the current one.
// Everything is put back when the object goes.
#pragma once
#include <string>

#include "platform/bios.h"
#include "platform/headless_console.h"
#include "tests/support/recording_bios.h"
#include "tests/support/recording_fossil.h"

class DoorEnv {
  public:
    HeadlessConsole con;
    RecordingFossil line;
    RecordingBios bios;
    std::string dir; // scratch directory, the current directory while alive

    // `remote`: PORT 0 (first port) instead of local mode; `avatar`: AVT_MODE.
    explicit DoorEnv(bool remote = false, int avatar = 0);
    ~DoorEnv();
    DoorEnv(const DoorEnv&) = delete;
    DoorEnv& operator=(const DoorEnv&) = delete;

    Screen& scr() { return con.scr; }
    std::string path(const std::string& name) const { return dir + "/" + name; }

  private:
    std::string oldcwd_;
};
