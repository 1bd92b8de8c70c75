// The current BIOS stand-in; by default one that does nothing.
#include "platform/bios.h"

namespace {
class NoBios : public Bios {
  public:
    void SetCursorShape(uint8_t, uint8_t) override {}
    void LoadFont(const uint8_t*, uint16_t, uint16_t, uint8_t, uint8_t) override {}
    void SetKeyRepeat(uint8_t, uint8_t) override {}
};
NoBios g_none;
Bios* g_bios = &g_none;
} // namespace

Bios& TheBios() {
    return *g_bios;
}
void SetBios(Bios* b) {
    g_bios = b ? b : &g_none;
}
