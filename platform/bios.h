// The BIOS seam: the three PC BIOS services the door calls, with their
// register arguments. The real one acts on a Linux virtual console where there
// is one (platform/linux_bios.cpp); tests use a recorder of their own.
#pragma once
#include <cstdint>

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

Bios& TheBios();
void SetBios(Bios* b);
