// The caller's bytes on their way to key codes: the telnet codec of the
// socket lines, fed the input in chunks of varying size (the first byte
// seeds the cut points), must give the same data bytes and the same
// negotiation answers as when fed byte by byte, with its answer queue
// bounded; data bytes encoded for the wire decode back to themselves; and
// the decoded bytes, queued on a recording line, come out of Input() as the
// key decoder reads them, in order, a terminal's cursor position report
// never as a key.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "comm/input.h"
#include "door/globals.h"
#include "platform/fossil_driver.h"
#include "platform/headless_console.h"
#include "platform/keys.h"
#include "platform/stop.h"
#include "platform/telnet.h"
#include "tests/support/recording_fossil.h"

#include "fuzz/fuzz_common.h"

namespace {

using namespace fuzz;

// What the remote byte map must give, as properties rather than a second
// copy of the map: a byte is dropped or becomes one key; only its low eight
// bits count; a byte is its own key (as a signed character) unless it moves
// the bar or quits; only the two bytes of an escape sequence's start are
// dropped, and only Q and q quit; a keypad digit and the cursor letter it
// stands for give the same key.
void CheckRemoteKey(uint8_t b, uint32_t high) {
    const int k = RemoteKey(b);
    Check(k == kDropped || (k >= -128 && k <= 255));
    Check(RemoteKey(static_cast<int>((high << 8) | b)) == k);
    const bool moves = k == kKeyUp || k == kKeyPgUp || k == kKeyDown || k == kKeyPgDn;
    Check(k == static_cast<int8_t>(b) || moves || k == kKeyQuit || k == kDropped);
    Check((k == kDropped) == (b == 0x1B || b == '['));
    Check((k == kKeyQuit) == (b == 'Q' || b == 'q'));
    static const char kPairs[][2] = {{'8', 'A'}, {'2', 'B'}, {'4', 'D'}, {'6', 'C'}};
    for (const auto& p : kPairs) {
        if (b == static_cast<uint8_t>(p[0])) Check(k == RemoteKey(p[1]) && moves);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32_t seed = data[0];
    const uint8_t* in = data + 1;
    const size_t n = size - 1;

    // Chunks against single bytes.
    TelnetCodec chunked, single;
    std::vector<uint8_t> out_chunked, out_single;
    std::vector<uint8_t> buf(n + 1);
    for (size_t i = 0; i < n;) {
        seed = seed * 1103515245u + 12345u;
        size_t len = 1 + (seed >> 16) % 64;
        if (len > n - i) len = n - i;
        size_t got = chunked.Decode(in + i, len, buf.data());
        Check(got <= len);
        out_chunked.insert(out_chunked.end(), buf.begin(), buf.begin() + static_cast<long>(got));
        for (size_t j = 0; j < len; j++) {
            int d = single.Decode(in[i + j]);
            Check(d >= -1 && d <= 255);
            if (d >= 0) out_single.push_back(static_cast<uint8_t>(d));
        }
        Check(chunked.reply_len() <= TelnetCodec::kReplyCap);
        Check(chunked.reply_len() == single.reply_len());
        Check(std::memcmp(chunked.replies(), single.replies(), chunked.reply_len()) == 0);
        // Every answer is a whole three-byte negotiation.
        Check(chunked.reply_len() % 3 == 0);
        for (size_t r = 0; r < chunked.reply_len(); r += 3) {
            Check(chunked.replies()[r] == telnet::kIAC);
            uint8_t v = chunked.replies()[r + 1];
            Check(v >= telnet::kWILL && v <= telnet::kDONT);
        }
        chunked.ClearReplies();
        single.ClearReplies();
        i += len;
    }
    Check(out_chunked == out_single);

    // The input as data: encoded for the wire, it decodes back, less the
    // companion (NUL or LF) that follows a CR.
    {
        TelnetCodec wire;
        std::vector<uint8_t> back, want;
        bool after_cr = false;
        for (size_t i = 0; i < n; i++) {
            uint8_t enc[2];
            size_t k = TelnetCodec::Encode(in[i], enc);
            Check(k == (in[i] == 0xFF ? 2u : 1u));
            for (size_t j = 0; j < k; j++) {
                int d = wire.Decode(enc[j]);
                if (d >= 0) back.push_back(static_cast<uint8_t>(d));
            }
            if (after_cr && (in[i] == 0 || in[i] == '\n')) {
                after_cr = false;
            } else {
                want.push_back(in[i]);
                after_cr = in[i] == '\r';
            }
        }
        Check(back == want);
        Check(wire.reply_len() == 0);
    }

    // The decoded bytes as keys.
    static HeadlessConsole con;
    static RecordingFossil line;
    SetConsole(&con);
    SetFossil(&line);
    ClearStop();
    ResetVisit();
    PORT = 0;
    con.keys.clear();
    con.esc_when_empty = false;
    line.calls.clear();
    line.rx.clear();
    line.idles = 0;
    line.carrier = true;
    std::vector<int> keys;
    RemoteKeys dec;
    for (uint8_t b : out_single) {
        line.rx.push_back(b);
        CheckRemoteKey(b, seed);
        int k = dec.Feed(b);
        Check(k == kDropped || k == kCursorReport || (k >= -128 && k <= 255));
        // The terminal's cursor position report: its numbers as sent.
        if (k == kCursorReport) Check(dec.report().row >= 1 && dec.report().col <= 9999);
        if (k != kDropped && k != kCursorReport) keys.push_back(k);
    }
    // A carriage return ends any sequence left open, then a quit.
    for (uint8_t b : {uint8_t('\r'), uint8_t('Q')}) {
        line.rx.push_back(b);
        int k = dec.Feed(b);
        if (k != kDropped && k != kCursorReport) keys.push_back(k);
    }
    Check(!keys.empty() && keys.back() == kKeyQuit);
    for (int want : keys)
        Check(Input() == want);
    Check(line.rx.empty());
    Check(line.idles == 0); // never waited: every pass found a byte
    return 0;
}
