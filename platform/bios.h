// The BIOS seam: the three PC BIOS services the door calls, with their
// register arguments. The real one acts on a Linux virtual console where there
// is one (platform/linux_bios.cpp); the recorder serves tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Bios {
  public:
    virtual ~Bios() = default;
    // INT 10h AH=01h: cursor shape, start scan line CH, end scan line CL.
    virtual void SetCursorShape(uint8_t ch, uint8_t cl) = 0;
    // INT 10h AX=1110h: user font at ES:BP, CX patterns from character DX,
    // block BL, BH bytes per pattern.
    virtual void LoadFont(const uint8_t* font, uint16_t cx, uint16_t dx, uint8_t bl,
                          uint8_t bh) = 0;
    // INT 16h AH=03h AL=05h: repeat delay BH and rate BL.
    virtual void SetKeyRepeat(uint8_t bh, uint8_t bl) = 0;
};

// Whether a cursor shape shows the cursor: bit 5 of the start line hides it,
// and so does a start line below the end line.
inline bool CursorShapeVisible(uint8_t ch, uint8_t cl) {
    return !(ch & 0x20) && (ch & 0x1F) <= (cl & 0x1F);
}

class RecordingBios : public Bios {
  public:
    struct Call {
        std::string what;  // "cursor", "font", "repeat"
        uint16_t a = 0, b = 0, c = 0, d = 0, e = 0;
        std::vector<uint8_t> data;
    };
    std::vector<Call> calls;

    void SetCursorShape(uint8_t ch, uint8_t cl) override { calls.push_back(Make("cursor", ch, cl)); }
    void LoadFont(const uint8_t* font, uint16_t cx, uint16_t dx, uint8_t bl,
                  uint8_t bh) override {
        Call c = Make("font", cx, dx, bl, bh);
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

Bios& TheBios();
void SetBios(Bios* b);
