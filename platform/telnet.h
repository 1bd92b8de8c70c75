// The telnet codec of the caller's line: a byte-in/byte-out state machine
// with no descriptors, no clock and no allocation. Decoding takes telnet
// commands, option negotiation and subnegotiation out of what the caller
// sends (IAC IAC is one 0FFh byte; CR NUL and CR LF are one CR) and queues
// the answers to the caller's negotiation; encoding doubles 0FFh.
//
// Negotiation keeps one state per option and side (no, yes, asked for yes,
// asked for no), so a request already in force is never answered again and
// two sides can never argue in a loop.
#pragma once
#include <cstddef>
#include <cstdint>

namespace telnet {
constexpr uint8_t kSE = 240;
constexpr uint8_t kNOP = 241;
constexpr uint8_t kSB = 250;
constexpr uint8_t kWILL = 251;
constexpr uint8_t kWONT = 252;
constexpr uint8_t kDO = 253;
constexpr uint8_t kDONT = 254;
constexpr uint8_t kIAC = 255;

constexpr uint8_t kOptBinary = 0;
constexpr uint8_t kOptEcho = 1;
constexpr uint8_t kOptSga = 3;
} // namespace telnet

class TelnetCodec {
  public:
    static constexpr size_t kReplyCap = 96;

    TelnetCodec();

    // One byte from the caller: the data byte it yields (0..255), or -1
    // when it is part of a command or a CR's companion.
    int Decode(uint8_t b);
    // A run of bytes: writes the data bytes to out (room for n) and returns
    // how many.
    size_t Decode(const uint8_t* in, size_t n, uint8_t* out);

    // One data byte for the caller as it goes on the wire (1 or 2 bytes).
    static size_t Encode(uint8_t b, uint8_t out[2]);

    // The door offers to do an option (WILL) / asks the caller to (DO);
    // nothing is sent when it is already in force or asked for.
    void OfferLocal(uint8_t opt);
    void AskRemote(uint8_t opt);

    // Bytes waiting to go to the caller (negotiation answers). When the
    // queue is full, further answers are dropped (a caller flooding
    // negotiation that does not read cannot grow it).
    const uint8_t* replies() const { return reply_; }
    size_t reply_len() const { return reply_len_; }
    void ClearReplies() { reply_len_ = 0; }

    bool LocalEnabled(uint8_t opt) const { return us_[opt] == kYes; }
    bool RemoteEnabled(uint8_t opt) const { return him_[opt] == kYes; }

  private:
    enum State : uint8_t { kData, kIac, kVerb, kSub, kSubIac };
    enum Q : uint8_t { kNo, kYes, kWantYes, kWantNo };

    static bool WeDo(uint8_t opt);
    static bool WeAccept(uint8_t opt);
    void Reply(uint8_t verb, uint8_t opt);
    void Negotiate(uint8_t verb, uint8_t opt);

    State state_ = kData;
    uint8_t verb_ = 0;
    bool after_cr_ = false;
    uint8_t us_[256];  // options the door performs
    uint8_t him_[256]; // options the caller performs
    uint8_t reply_[kReplyCap];
    size_t reply_len_ = 0;
};
