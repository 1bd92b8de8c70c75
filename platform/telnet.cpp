// The telnet codec: decoding the caller's byte stream, answering option
// negotiation, and encoding data bytes for the wire.
#include "platform/telnet.h"

#include <cstring>

using namespace telnet;

TelnetCodec::TelnetCodec() {
    std::memset(us_, kNo, sizeof us_);
    std::memset(him_, kNo, sizeof him_);
}

// What the door does itself for the caller: send 8-bit data, echo (the door
// draws every character), and go without go-ahead.
bool TelnetCodec::WeDo(uint8_t opt) {
    return opt == kOptBinary || opt == kOptEcho || opt == kOptSga;
}

// What the door lets the caller's side do: send 8-bit data and go without
// go-ahead. Everything else (the caller echoing, terminal type, window
// size...) is refused, since nothing in the door would use it.
bool TelnetCodec::WeAccept(uint8_t opt) {
    return opt == kOptBinary || opt == kOptSga;
}

void TelnetCodec::Reply(uint8_t verb, uint8_t opt) {
    if (reply_len_ + 3 > kReplyCap) return;
    reply_[reply_len_++] = kIAC;
    reply_[reply_len_++] = verb;
    reply_[reply_len_++] = opt;
}

void TelnetCodec::OfferLocal(uint8_t opt) {
    if (us_[opt] == kNo) {
        us_[opt] = kWantYes;
        Reply(kWILL, opt);
    }
}

void TelnetCodec::AskRemote(uint8_t opt) {
    if (him_[opt] == kNo) {
        him_[opt] = kWantYes;
        Reply(kDO, opt);
    }
}

void TelnetCodec::Negotiate(uint8_t verb, uint8_t opt) {
    switch (verb) {
    case kWILL: // the caller will (or agrees to) do opt
        switch (him_[opt]) {
        case kNo:
            if (WeAccept(opt)) {
                him_[opt] = kYes;
                Reply(kDO, opt);
            } else {
                Reply(kDONT, opt);
            }
            break;
        case kWantYes:
            him_[opt] = kYes;
            break;
        case kWantNo: // our DONT answered by WILL: it stays off
            him_[opt] = kNo;
            break;
        default:
            break;
        }
        break;
    case kWONT:
        if (him_[opt] == kYes) Reply(kDONT, opt);
        him_[opt] = kNo;
        break;
    case kDO: // the caller asks the door to do opt
        switch (us_[opt]) {
        case kNo:
            if (WeDo(opt)) {
                us_[opt] = kYes;
                Reply(kWILL, opt);
            } else {
                Reply(kWONT, opt);
            }
            break;
        case kWantYes:
            us_[opt] = kYes;
            break;
        case kWantNo:
            us_[opt] = kNo;
            break;
        default:
            break;
        }
        break;
    case kDONT:
        if (us_[opt] == kYes) Reply(kWONT, opt);
        us_[opt] = kNo;
        break;
    default:
        break;
    }
}

int TelnetCodec::Decode(uint8_t b) {
    switch (state_) {
    case kData:
        if (b == kIAC) {
            state_ = kIac;
            return -1;
        }
        if (after_cr_) {
            after_cr_ = false;
            if (b == 0 || b == '\n') return -1;
        }
        if (b == '\r') after_cr_ = true;
        return b;
    case kSubIac:
        if (b == kSE) {
            state_ = kData;
            return -1;
        }
        if (b == kIAC) { // an escaped 0FFh inside the subnegotiation
            state_ = kSub;
            return -1;
        }
        // IAC and anything else inside a subnegotiation: the caller's side
        // has left it without SE. Take it as a command of its own, so that a
        // lost SE cannot swallow the rest of the session.
        [[fallthrough]];
    case kIac:
        if (b == kIAC) {
            state_ = kData;
            after_cr_ = false;
            return 0xFF;
        }
        if (b == kWILL || b == kWONT || b == kDO || b == kDONT) {
            verb_ = b;
            state_ = kVerb;
        } else if (b == kSB) {
            state_ = kSub;
        } else {
            state_ = kData; // NOP, GA, AYT, break, SE out of place...: no data
        }
        return -1;
    case kVerb:
        Negotiate(verb_, b);
        state_ = kData;
        return -1;
    case kSub:
        if (b == kIAC) state_ = kSubIac;
        return -1;
    }
    return -1;
}

size_t TelnetCodec::Decode(const uint8_t* in, size_t n, uint8_t* out) {
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        int d = Decode(in[i]);
        if (d >= 0) out[k++] = static_cast<uint8_t>(d);
    }
    return k;
}

size_t TelnetCodec::Encode(uint8_t b, uint8_t out[2]) {
    out[0] = b;
    if (b == kIAC) {
        out[1] = kIAC;
        return 2;
    }
    return 1;
}
