// The executable's self-check: the build appends a trailer holding a CRC-32
// of everything before it; at start the door checks its own file against it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr char kCrcMagic[8] = {'Q', 'R', 'I', 'X', 'C', 'R', 'C', '1'};
constexpr size_t kCrcTrailer = 12; // magic + CRC-32, little-endian

uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0);
// The self-check's outcome: the file matches its trailer, it was changed
// (no trailer, or another CRC), or it could not be read at all (err then
// holds the reason), which says nothing about whether it was changed.
constexpr int kCrcOk = 0;
constexpr int kCrcChanged = 1;
constexpr int kCrcUnreadable = 2;
int CheckCrc(const char* exe_path, int* err);
// True when the file ends in a trailer whose CRC matches the bytes before it.
bool validatecrc(const char* exe_path);
// Appends (or renews) the trailer. False on an I/O error.
bool StampCrc(const std::string& path);
