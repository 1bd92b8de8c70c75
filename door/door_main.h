// The door's main flow: one call is one caller's visit, start to end.
#pragma once
#include <cstdint>

struct DoorHost {
    const char* exe_path = nullptr;  // the executable's resolved path (HomeDir, self-check)
    bool check_crc = true;
};

// Runs the door with the command line's arguments (argv[0] is not read).
// Always returns 0, the door's exit code.
int door_main(int argc, const char* const* argv, const DoorHost& host);

// The port argument as C's atoi reads it (blanks, one sign, digits), kept to
// 16 bits.
int16_t ParsePort(const char* s);

// The closing banner's text.
extern const char* const kBanner;
