// The telnet codec: decoding (commands, negotiation and subnegotiation taken
// out, CR NUL and CR LF as one CR, IAC IAC as 0FFh), the negotiation answers,
// and the encoder. Every decoding case is also fed split at every byte.
#include "platform/telnet.h"
#include "tests/support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace telnet;

namespace {

// Runs byte strings through a TelnetCodec and compares the data and the queued answers that come
// out. Feed carries one codec through several pieces, so parser state and option state pass from
// piece to piece, and it gathers both outputs in a Decoded. The table from DecodeCases is fed
// whole, cut in two at each position, and byte by byte. Later tests drive the offering side, let
// two codecs answer each other, and flood the answer queue. Answers stay queued until
// ClearReplies, so they have to be copied out first.
struct Decoded {
    std::string data;
    std::string replies;
};

// Feeds the pieces one after the other into one codec.
Decoded Feed(TelnetCodec& codec, const std::vector<std::string>& pieces) {
    Decoded d;
    for (const std::string& p : pieces) {
        // The extra byte keeps the buffer non-empty for an empty piece, as with a cut at 0, so
        // data() points at real storage.
        std::vector<uint8_t> out(p.size() + 1);
        size_t n = codec.Decode(reinterpret_cast<const uint8_t*>(p.data()), p.size(), out.data());
        d.data.append(reinterpret_cast<const char*>(out.data()), n);
        d.replies.append(reinterpret_cast<const char*>(codec.replies()), codec.reply_len());
        // Without this, the next piece would append the same answers again and they would be
        // counted twice.
        codec.ClearReplies();
    }
    return d;
}

// The byte fields are std::string rather than char pointers because wire data contains NUL bytes,
// which would end a C string early.
struct DecodeCase {
    const char* name;
    std::string in;
    std::string data;
    std::string replies;
};

// Some cases pin down state that outlives a command. After CR, IAC NOP, LF, x the LF still belongs
// to the CR, so the data is CR x. In a subnegotiation without SE, the IAC WILL inside it ends it:
// 24 and x are dropped, WILL BINARY is answered with DO BINARY, and the b that follows is data
// again.
std::vector<DecodeCase> DecodeCases() {
    // Answers follow changes of state, not requests. Two DO ECHO in a row give one WILL ECHO; a
    // DONT afterwards gives one WONT, and a second DONT gives nothing. Direction matters too: the
    // codec agrees to echo itself but refuses WILL ECHO from the other side, while SGA is accepted
    // both ways.
    return {
        {"plain text", "Hello", "Hello", ""},
        {"IAC IAC is one FFh", B({'a', kIAC, kIAC, 'b'}), B({'a', 0xFF, 'b'}), ""},
        {"CR NUL is CR", B({'a', '\r', 0, 'b'}), "a\rb", ""},
        {"CR LF is CR", "a\r\nb", "a\rb", ""},
        {"lone CR stays", "a\rb", "a\rb", ""},
        {"CR CR LF", "\r\r\n", "\r\r", ""},
        {"LF alone stays", "a\nb", "a\nb", ""},
        {"NUL alone stays", B({'a', 0, 'b'}), B({'a', 0, 'b'}), ""},
        {"CR then IAC IAC", B({'\r', kIAC, kIAC}), B({'\r', 0xFF}), ""},
        {"CR, a command, then LF", B({'\r', kIAC, kNOP, '\n', 'x'}), "\rx", ""},
        {"simple commands removed", B({'a', kIAC, kNOP, 'b', kIAC, 249, kIAC, 246, 'c'}), "abc",
         ""},
        {"SE out of place removed", B({'a', kIAC, kSE, 'b'}), "ab", ""},
        {"subnegotiation removed",
         B({'a', kIAC, kSB, 24, 0, 'x', 't', 'e', 'r', 'm', kIAC, kSE, 'b'}), "ab", ""},
        {"escaped FFh inside subnegotiation",
         B({'a', kIAC, kSB, 31, 0, kIAC, kIAC, 0, 24, kIAC, kSE, 'b'}), "ab", ""},
        {"subnegotiation left without SE",
         B({'a', kIAC, kSB, 24, 'x', kIAC, kWILL, kOptBinary, 'b'}), "ab",
         B({kIAC, kDO, kOptBinary})},
        {"DO ECHO answered WILL ECHO", B({kIAC, kDO, kOptEcho, 'x'}), "x",
         B({kIAC, kWILL, kOptEcho})},
        {"DO SGA answered WILL SGA", B({kIAC, kDO, kOptSga}), "", B({kIAC, kWILL, kOptSga})},
        {"DO BINARY answered WILL BINARY", B({kIAC, kDO, kOptBinary}), "",
         B({kIAC, kWILL, kOptBinary})},
        {"DO terminal type refused", B({kIAC, kDO, 24}), "", B({kIAC, kWONT, 24})},
        {"WILL window size refused", B({kIAC, kWILL, 31}), "", B({kIAC, kDONT, 31})},
        {"WILL ECHO from the caller refused", B({kIAC, kWILL, kOptEcho}), "",
         B({kIAC, kDONT, kOptEcho})},
        {"WILL SGA accepted", B({kIAC, kWILL, kOptSga}), "", B({kIAC, kDO, kOptSga})},
        {"DONT and WONT of what is off: silence", B({kIAC, kDONT, kOptEcho, kIAC, kWONT, 24}), "",
         ""},
        {"a request in force is not answered twice",
         B({kIAC, kDO, kOptEcho, kIAC, kDO, kOptEcho, kIAC, kWILL, kOptSga, kIAC, kWILL, kOptSga}),
         "", B({kIAC, kWILL, kOptEcho, kIAC, kDO, kOptSga})},
        {"switched on, then off",
         B({kIAC, kDO, kOptEcho, kIAC, kDONT, kOptEcho, kIAC, kDONT, kOptEcho}), "",
         B({kIAC, kWILL, kOptEcho, kIAC, kWONT, kOptEcho})},
        {"data around negotiation",
         B({'h', kIAC, kDO, kOptEcho, 'i', kIAC, kIAC, '\r', 0, kIAC, kSB, 24, 0, 'x', kIAC, kSE,
            '!'}),
         B({'h', 'i', 0xFF, '\r', '!'}), B({kIAC, kWILL, kOptEcho})},
    };
}

TEST(TelnetCodec, DecodesWholeInput) {
    for (const DecodeCase& c : DecodeCases()) {
        // A new codec per case, since an option switched on by one case would silence the answer
        // the next one expects.
        TelnetCodec codec;
        Decoded d = Feed(codec, {c.in});
        EXPECT_EQ(Hex(d.data), Hex(c.data)) << c.name;
        EXPECT_EQ(Hex(d.replies), Hex(c.replies)) << c.name;
    }
}

TEST(TelnetCodec, DecodesInputSplitAtEveryByte) {
    for (const DecodeCase& c : DecodeCases()) {
        // The cut runs from 0 to the full length inclusive, so an empty first piece and an empty
        // second piece are tried as well. Five bytes give six splits.
        for (size_t cut = 0; cut <= c.in.size(); cut++) {
            TelnetCodec codec;
            Decoded d = Feed(codec, {c.in.substr(0, cut), c.in.substr(cut)});
            EXPECT_EQ(Hex(d.data), Hex(c.data)) << c.name << ", cut at " << cut;
            EXPECT_EQ(Hex(d.replies), Hex(c.replies)) << c.name << ", cut at " << cut;
        }
        // Here each byte is a call of its own, so whatever the codec has to remember between two
        // bytes must live in the codec and not in Decode's locals.
        TelnetCodec codec;
        std::vector<std::string> bytes;
        for (char ch : c.in)
            bytes.push_back(std::string(1, ch));
        Decoded d = Feed(codec, bytes);
        EXPECT_EQ(Hex(d.data), Hex(c.data)) << c.name << ", byte by byte";
    }
}

TEST(TelnetCodec, EncoderDoublesFFhOnly) {
    // An int counter is needed: a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; b++) {
        uint8_t out[2] = {0, 0};
        size_t n = TelnetCodec::Encode(static_cast<uint8_t>(b), out);
        if (b == 0xFF) {
            ASSERT_EQ(n, 2u);
            EXPECT_EQ(out[0], 0xFF);
            EXPECT_EQ(out[1], 0xFF);
        } else {
            ASSERT_EQ(n, 1u) << b;
            EXPECT_EQ(out[0], b);
        }
    }
}

TEST(TelnetCodec, EncodedBytesDecodeBackUnchanged) {
    std::string wire;
    for (int b = 0; b < 256; b++) {
        if (b == '\r') continue; // CR has its own companions on the wire
        uint8_t out[2];
        size_t n = TelnetCodec::Encode(static_cast<uint8_t>(b), out);
        wire.append(reinterpret_cast<char*>(out), n);
    }
    TelnetCodec codec;
    Decoded d = Feed(codec, {wire});
    // The 256 values without CR leave 255. FFh takes two bytes on the wire, which makes 256 there,
    // and decoding joins the pair into one again. It was encoded last, so it must come back last.
    ASSERT_EQ(d.data.size(), 255u);
    EXPECT_EQ(static_cast<unsigned char>(d.data.back()), 0xFF);
    EXPECT_EQ(d.replies, "");
}

TEST(TelnetCodec, ServerOffersAndClientAgreementsNeedNoFurtherAnswer) {
    TelnetCodec codec;
    codec.OfferLocal(kOptEcho);
    codec.OfferLocal(kOptSga);
    codec.AskRemote(kOptSga);
    codec.OfferLocal(kOptBinary);
    codec.AskRemote(kOptBinary);
    // Copied before ClearReplies empties the queue. The comparison also fixes the order: commands
    // leave in the order the offers were made.
    std::string greeting(reinterpret_cast<const char*>(codec.replies()), codec.reply_len());
    EXPECT_EQ(Hex(greeting), Hex(B({kIAC, kWILL, kOptEcho, kIAC, kWILL, kOptSga, kIAC, kDO, kOptSga,
                                    kIAC, kWILL, kOptBinary, kIAC, kDO, kOptBinary})));
    codec.ClearReplies();
    // Offering again while the first offer is open sends nothing.
    codec.OfferLocal(kOptEcho);
    EXPECT_EQ(codec.reply_len(), 0u);

    // These are the other side's agreements to the offers above. They switch the options on
    // without an answer, because answering an answer would keep both sides talking.
    Decoded d = Feed(codec, {B({kIAC, kDO, kOptEcho, kIAC, kDO, kOptSga, kIAC, kWILL, kOptSga, kIAC,
                                kDO, kOptBinary, kIAC, kWILL, kOptBinary})});
    EXPECT_EQ(Hex(d.replies), "");
    EXPECT_TRUE(codec.LocalEnabled(kOptEcho));
    EXPECT_TRUE(codec.LocalEnabled(kOptSga));
    EXPECT_TRUE(codec.LocalEnabled(kOptBinary));
    EXPECT_TRUE(codec.RemoteEnabled(kOptSga));
    EXPECT_TRUE(codec.RemoteEnabled(kOptBinary));
}

TEST(TelnetCodec, RefusedOfferIsNotRepeated) {
    TelnetCodec codec;
    codec.OfferLocal(kOptEcho);
    codec.AskRemote(kOptBinary);
    // The opening offers are dropped here so that the replies checked below can come just from the
    // refusals.
    codec.ClearReplies();
    Decoded d = Feed(codec, {B({kIAC, kDONT, kOptEcho, kIAC, kWONT, kOptBinary})});
    EXPECT_EQ(Hex(d.replies), "");
    EXPECT_FALSE(codec.LocalEnabled(kOptEcho));
    EXPECT_FALSE(codec.RemoteEnabled(kOptBinary));
    // The caller changes its mind later: asked for, it is granted once.
    d = Feed(codec, {B({kIAC, kDO, kOptEcho})});
    // A refusal closes the offer but does not bar the option: a later DO counts as a fresh request
    // and gets one WILL.
    EXPECT_EQ(Hex(d.replies), Hex(B({kIAC, kWILL, kOptEcho})));
}

// Two codecs answering each other's answers come to rest: negotiation
// cannot loop.
TEST(TelnetCodec, TwoSidesNegotiatingComeToRest) {
    TelnetCodec server, client;
    server.OfferLocal(kOptEcho);
    server.OfferLocal(kOptSga);
    server.AskRemote(kOptSga);
    server.OfferLocal(kOptBinary);
    server.AskRemote(kOptBinary);
    server.AskRemote(kOptEcho); // granted: this codec echoes, as a door does
    client.AskRemote(24);       // the server refuses terminal type
    client.OfferLocal(31);      // and window size
    // Both opening queues are taken before either side reads, so the offers cross on the wire as
    // they can on a real line.
    std::string to_client(reinterpret_cast<const char*>(server.replies()), server.reply_len());
    std::string to_server(reinterpret_cast<const char*>(client.replies()), client.reply_len());
    server.ClearReplies();
    client.ClearReplies();
    int rounds = 0;
    while (!to_client.empty() || !to_server.empty()) {
        // The limit turns an endless exchange into a failure. ASSERT leaves the test, where EXPECT
        // would go on looping.
        ASSERT_LT(++rounds, 10) << "negotiation does not come to rest";
        Decoded a = Feed(client, {to_client});
        Decoded b = Feed(server, {to_server});
        EXPECT_EQ(a.data, "");
        EXPECT_EQ(b.data, "");
        // The answers are swapped after both sides have read, so in a round neither side sees what
        // the other has just produced.
        to_server = a.replies;
        to_client = b.replies;
    }
    // At rest, both sides agree on every option.
    for (int opt = 0; opt < 256; opt++) {
        const auto o = static_cast<uint8_t>(opt);
        EXPECT_EQ(server.LocalEnabled(o), client.RemoteEnabled(o)) << opt;
        EXPECT_EQ(server.RemoteEnabled(o), client.LocalEnabled(o)) << opt;
    }
    EXPECT_TRUE(server.LocalEnabled(kOptBinary));
    EXPECT_TRUE(server.RemoteEnabled(kOptBinary));
    EXPECT_TRUE(server.RemoteEnabled(kOptSga));
    EXPECT_FALSE(server.LocalEnabled(kOptEcho)); // refused: no one lets the other echo
    EXPECT_TRUE(server.RemoteEnabled(kOptEcho));
    EXPECT_FALSE(server.LocalEnabled(24));
    EXPECT_FALSE(server.RemoteEnabled(31));
}

TEST(TelnetCodec, AnswerQueueIsBounded) {
    TelnetCodec codec;
    std::string flood;
    for (int i = 0; i < 1000; i++)
        flood += B({kIAC, kDO, static_cast<int>(40 + i % 200)});
    std::vector<uint8_t> out(flood.size());
    // Decode is called directly because Feed would empty the queue. The flood is 1000 requests of
    // three bytes, for options 40 to 239, which the codec does not offer.
    codec.Decode(reinterpret_cast<const uint8_t*>(flood.data()), flood.size(), out.data());
    EXPECT_LE(codec.reply_len(), TelnetCodec::kReplyCap);
    // An answer is three bytes long, so a remainder would mean that a command was cut in half at
    // the limit.
    EXPECT_EQ(codec.reply_len() % 3, 0u);
}

} // namespace
