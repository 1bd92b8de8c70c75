// The current FOSSIL driver; by default none is installed, and every call
// answers 0 (so initialisation does not give the signature).
#include "platform/fossil_driver.h"

#include <ctime>

namespace {
class NoDriver : public FossilDriver {
  public:
    uint16_t Int14(uint8_t ah, uint8_t, uint16_t) override {
        return ah == fossil::kPeek ? 0xFFFF : 0;
    }
    void Idle(int, int) override {}
};
NoDriver g_none;
FossilDriver* g_driver = &g_none;
} // namespace

FossilDriver& TheFossil() {
    return *g_driver;
}
void SetFossil(FossilDriver* d) {
    g_driver = d ? d : &g_none;
}

long long FossilDriver::NowMs() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
