// The two BBS files the door only reads: the drop file exitinfo.bbs and the
// configuration config.ra.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kNameBuf = 36;       // caller's name, 35 characters
constexpr size_t kLocationBuf = 26;   // caller's location, 25 characters
constexpr size_t kBbsDirBuf = 71;     // value of RA, 70 characters
constexpr size_t kCfgPathBuf = 81;    // path of config.ra, 80 characters
constexpr size_t kBasePathBuf = 61;   // FileBasePath, 60 characters

// Reads exitinfo.bbs in the current directory. Sets Area and AVT_MODE, and
// PORT to -1 when there is no drop file or the call is local. Returns 1 when
// the file cannot be opened, else 0.
int ExitInfo(char* name, char* location, uint16_t* baud);

// The configuration step: the BBS directory from RA (or "."), the path of
// config.ra in it, and FileBasePath from that file. Returns 0, or 1 when
// config.ra cannot be opened (cfgpath then holds the path tried).
int ReadConfig(char* bbsdir, char* cfgpath, char* FileBasePath);
