// The FOSSIL seam: the door's one contact with the caller's line is a call with
// the function number in AH, its argument in AL and the port in DX, answered
// in AX, as interrupt 14h is on a PC. Line drivers (platform/line_*.cpp) and
// the scripted test driver (tests/support/recording_fossil.h) stand behind it.
#pragma once
#include <cstdint>

namespace fossil {
constexpr uint8_t kReceive = 0x02;
constexpr uint8_t kStatus = 0x03;
constexpr uint8_t kInit = 0x04;
constexpr uint8_t kDeinit = 0x05;
constexpr uint8_t kFlushOutput = 0x08;
constexpr uint8_t kPurgeInput = 0x0A;
constexpr uint8_t kTransmitNoWait = 0x0B;
constexpr uint8_t kPeek = 0x0C;
constexpr uint8_t kFlowControl = 0x0F;
constexpr uint16_t kSignature = 0x1954;
constexpr uint8_t kStatusCarrier = 0x80; // AL bit 7 of the status answer
} // namespace fossil

struct DriverCounters {
    uint64_t calls = 0;       // Int14 calls
    uint64_t bytes_out = 0;   // bytes that left for the caller
    uint64_t write_calls = 0; // write system calls made for them
};

class FossilDriver {
  public:
    virtual ~FossilDriver() = default;
    virtual uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) = 0;
    // The door found nothing to read: send what is buffered, then sleep until a
    // byte arrives, the line's state changes, extra_fd turns readable or
    // timeout_ms has passed (-1: no time-out; the driver wakes by itself for
    // what it has due, such as output held up by the caller).
    virtual void Idle(int extra_fd, int timeout_ms) = 0;
    // The operator's keyboard while output to the caller is held up: the
    // driver also sleeps on key_fd() (the operator's key descriptor, or -1)
    // and, when it turns readable, calls take_keys(), which reads the
    // operator's keys and calls OperatorEnded() on an Esc.
    virtual void WatchOperator(int (*key_fd)(), void (*take_keys)()) {
        (void)key_fd;
        (void)take_keys;
    }
    // The operator ended the visit: output that the caller does not take
    // within a second from now on is given up, as after a hang-up.
    virtual void OperatorEnded() {}
    virtual DriverCounters counters() const { return {}; }
    // Bytes given to the driver that have not left for the caller yet (its
    // own buffer and the system's queue for the line), or -1 when the line
    // cannot say (a pty, a pipe).
    virtual long OutputQueued() const { return -1; }
    // The line's clock (ms, monotonic), by which output is paced.
    virtual long long NowMs() const;
};

// The driver behind every Fsl_ operation. Without one set, every port answers
// as if no driver were installed.
FossilDriver& TheFossil();
void SetFossil(FossilDriver* d);
