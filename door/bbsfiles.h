// The two BBS files the door only reads: the drop file exitinfo.bbs and the
// configuration config.ra.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

constexpr size_t kNameBuf = 36;     // caller's name, 35 characters
constexpr size_t kLocationBuf = 26; // caller's location, 25 characters
constexpr size_t kCfgDirMax = 60;   // characters of the directory field in config.ra
// The directories once DOS drives are mapped onto this system's paths,
// which can be longer than the texts they came from.
constexpr size_t kBbsDirBuf = PATH_MAX;
constexpr size_t kCfgPathBuf = PATH_MAX + 16;
constexpr size_t kBasePathBuf = PATH_MAX;

// Reads exitinfo.bbs in the current directory. Sets Area and AVT_MODE, and
// PORT to -1 when there is no drop file or the call is local. Returns 1 when
// the file cannot be opened, else 0.
int ExitInfo(char* name, char* location, uint16_t* baud);

// The date of the caller's last call before this one, from the drop file's
// user record ("MM-DD-YY" at offset 666; the BBS writes this call's date
// there only when the caller leaves), as a DOS packed date (bits 15-9 the
// year since 1980, 8-5 the month, 4-0 the day). Years 80-99 are 19xx, 00-79
// 20xx. 0 when there is no drop file or no readable date in it.
uint16_t LastCallDate();
// The same from the text itself (the length byte's characters); 0 when it
// is no date.
uint16_t ParseLastCall(const char* text, size_t len);

// The configuration step: the BBS directory from RA (or "."), the path of
// config.ra in it, and FileBasePath from that file. Returns 0, or 1 when
// config.ra cannot be opened (cfgpath then holds the path tried).
int ReadConfig(char* bbsdir, char* cfgpath, char* FileBasePath);

// The call that locks config.ra (flock's form); nullptr puts flock back.
// Tests give one that fails as a file system without locks does.
using LockCall = int (*)(int fd, int op);
void SetConfigLock(LockCall call);
