// A FOSSIL driver for tests: records every call and answers from a script.
// Bytes queued in `rx` arrive from the caller, accepted bytes collect in `sent`.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fossil_driver.h"

class RecordingFossil : public FossilDriver {
  public:
    struct Call {
        uint8_t ah, al;
        uint16_t dx;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::string sent;   // bytes the driver accepted, in order
    std::deque<int> rx; // bytes waiting from the caller
    uint16_t init_answer = fossil::kSignature;
    bool carrier = true;
    int refuse_next = 0;                // answer 0Bh with "not accepted" this many times
    int carrier_drop_after_status = -1; // status calls before carrier drops (-1 never)
    int idles = 0;
    std::function<void()> on_idle; // each wait for a key, after counting it
    bool record_calls = true;      // off for long sessions that only want the bytes

    uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override {
        if (record_calls) calls.push_back({ah, al, dx});
        switch (ah) {
        case fossil::kInit:
            return init_answer;
        case fossil::kStatus:
            if (carrier_drop_after_status == 0) carrier = false;
            if (carrier_drop_after_status > 0) carrier_drop_after_status--;
            return carrier ? 0x6080 : 0x6000;
        case fossil::kPeek:
            return rx.empty() ? 0xFFFF : static_cast<uint16_t>(rx.front() & 0xFF);
        case fossil::kReceive: {
            if (rx.empty()) return 0x8000;
            int b = rx.front();
            rx.pop_front();
            return static_cast<uint16_t>(b & 0xFF);
        }
        case fossil::kTransmitNoWait:
            if (refuse_next > 0) {
                refuse_next--;
                return 0;
            }
            sent += static_cast<char>(al);
            return 1;
        case fossil::kPurgeInput:
            rx.clear();
            return 0;
        default:
            return 0;
        }
    }
    void Idle(int, int) override {
        idles++;
        if (on_idle) on_idle();
    }
    DriverCounters counters() const override { return {calls.size(), sent.size(), 0}; }

    void queue(std::string_view bytes) {
        for (char c : bytes)
            rx.push_back(static_cast<unsigned char>(c));
    }
    // Calls made with one function number.
    int count(uint8_t ah) const {
        int n = 0;
        for (auto& c : calls)
            n += c.ah == ah;
        return n;
    }
};
