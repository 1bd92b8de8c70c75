// The self-check's CRC-32 is the standard one (the IEEE polynomial, with
// pre- and post-inversion), so that any CRC-32 tool gives the trailer's
// value, and a value carried from one block to the next equals the value of
// the whole.
#include <gtest/gtest.h>

#include <string>

#include "door/crc.h"

namespace {

uint32_t Of(const std::string& s, uint32_t crc = 0) {
    return Crc32(reinterpret_cast<const uint8_t*>(s.data()), s.size(), crc);
}

TEST(Crc32, StandardCheckValues) {
    const struct {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Of(c.text), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, CarriedAcrossBlocksAtEveryCut) {
    std::string data;
    for (int i = 0; i < 300; i++)
        data += static_cast<char>((i * 37 + 11) & 0xFF);
    const uint32_t whole = Of(data);
    for (size_t cut = 0; cut <= data.size(); cut++)
        EXPECT_EQ(Of(data.substr(cut), Of(data.substr(0, cut))), whole) << "cut at " << cut;
}

} // namespace
