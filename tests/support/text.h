// Small helpers for readable test input and failure output: bytes written
// as numbers, bytes shown in hex, and the screen model shown as numbered rows.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/screen.h"

// A byte string from numbers: B({0xFF, 0xFB, 1}).
inline std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// "FF FB 01 ".
inline std::string Hex(std::string_view s) {
    std::string out;
    char buf[8];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// The screen's rows, numbered, trailing blanks cut.
inline std::string Dump(const Screen& s) {
    std::string out;
    for (int r = 1; r <= Screen::H; r++) {
        std::string t = s.row_text(r);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        out += (r < 10 ? " " : "") + std::to_string(r) + "|" + t + "\n";
    }
    return out;
}

// The first row (1-based) that contains `text`, or 0.
inline int FindRow(const Screen& s, std::string_view text) {
    for (int r = 1; r <= Screen::H; r++)
        if (s.row_text(r).find(text) != std::string::npos) return r;
    return 0;
}
