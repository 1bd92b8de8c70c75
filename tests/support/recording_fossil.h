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
            total_sent++;
            return 1;
        case fossil::kPurgeInput:
            rx.clear();
            return 0;
        default:
            return 0;
        }
    }
    // A paced line (pace_bps > 0): the bytes sent leave at that speed, ten
    // bits a byte, on a clock of the test's own that moves only while the
    // door sleeps: a wait with a time-out lets that much time pass and
    // brings nothing; a wait for a key lets the line drain for at most
    // key_gap_ms, then the caller acts (on_idle), so that a caller typing
    // at that pace types while the line is still busy. Nothing waits for
    // real time.
    long pace_bps = 0;
    long long key_gap_ms = 250;
    long long clock_ms = 0;
    size_t total_sent = 0;
    double drained = 0;
    void Advance(long long ms) {
        clock_ms += ms;
        drained += static_cast<double>(ms) * static_cast<double>(pace_bps) / 10000.0;
        if (drained > static_cast<double>(total_sent)) drained = static_cast<double>(total_sent);
    }
    long long NowMs() const override { return pace_bps > 0 ? clock_ms : FossilDriver::NowMs(); }
    long Queued() const {
        return pace_bps > 0 ? static_cast<long>(static_cast<double>(total_sent) - drained + 0.999)
                            : 0;
    }
    void Idle(int, int timeout_ms) override {
        if (pace_bps > 0) {
            if (timeout_ms >= 0) {
                Advance(timeout_ms);
                return;
            }
            const long long drain = (Queued() * 10000 + pace_bps - 1) / pace_bps;
            Advance(drain < key_gap_ms ? drain : key_gap_ms);
        }
        idles++;
        if (on_idle) on_idle();
    }
    DriverCounters counters() const override { return {calls.size(), sent.size(), 0}; }
    // A line that takes every byte at once (or at its pace), and says so.
    long OutputQueued() const override { return Queued(); }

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
