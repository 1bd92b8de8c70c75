// A BIOS for tests: records every call with its register arguments (and a
// font's 4096 bytes).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/bios.h"

// Turns each BIOS request into an entry at the end of calls, in the order made, and touches no
// hardware. Register values land in a, b, c and d in parameter order, and the ones a request does
// not have stay 0.
class RecordingBios : public Bios {
  public:
    struct Call {
        std::string what; // "cursor", "font", "repeat"
        uint16_t a = 0, b = 0, c = 0, d = 0, e = 0;
        std::vector<uint8_t> data;
    };
    std::vector<Call> calls;

    void SetCursorShape(uint8_t ch, uint8_t cl) override {
        calls.push_back(Make("cursor", ch, cl));
    }
    void LoadFont(const uint8_t* font, uint16_t cx, uint16_t dx, uint8_t bl, uint8_t bh) override {
        Call c = Make("font", cx, dx, bl, bh);
        // The bytes are copied, so font must point at 4096 readable bytes whatever the registers
        // say.
        c.data.assign(font, font + 4096);
        calls.push_back(std::move(c));
    }
    void SetKeyRepeat(uint8_t bh, uint8_t bl) override { calls.push_back(Make("repeat", bh, bl)); }

  private:
    static Call Make(const char* what, uint16_t a, uint16_t b, uint16_t c = 0, uint16_t d = 0) {
        Call call;
        call.what = what;
        call.a = a;
        call.b = b;
        call.c = c;
        call.d = d;
        return call;
    }
};
