// placeholder: replaced by the line drivers
#include "platform/line_driver.h"
namespace {
class None : public FossilDriver {
  public:
    uint16_t Int14(uint8_t ah, uint8_t, uint16_t) override { return ah == 0x0C ? 0xFFFF : 0; }
    void Idle(int, int) override {}
};
}  // namespace
std::unique_ptr<FossilDriver> MakeLineDriver() { return std::make_unique<None>(); }
void RestoreLinesOnExit() {}
bool PortIsStdio(int) { return false; }
