// The finder's case folding over the PC character set.
#include "browse/view.h"

#include <gtest/gtest.h>

namespace {

// Runs all 256 byte values through FoldCp437 against a table of 12 pairs plus the letters between
// A and Z; small letters and other bytes must come back as they are.
TEST(FoldCp437, CapitalsFoldToTheirSmallLettersAndNothingElseMoves) {
    const uint8_t pairs[][2] = {{'A', 'a'},   {'Z', 'z'},   {0x80, 0x87}, {0x9A, 0x81},
                                {0x90, 0x82}, {0x8E, 0x84}, {0x8F, 0x86}, {0x92, 0x91},
                                {0x99, 0x94}, {0xA5, 0xA4}, {0xE4, 0xE5}, {0xE8, 0xED}};
    int folded = 0;
    for (int b = 0; b < 256; b++) {
        uint8_t want = static_cast<uint8_t>(b);
        for (const auto& p : pairs)
            if (p[0] == b) want = p[1];
        if (b > 'A' && b < 'Z') want = static_cast<uint8_t>(b + 32);
        EXPECT_EQ(FoldCp437(static_cast<uint8_t>(b)), want) << b;
        folded += FoldCp437(static_cast<uint8_t>(b)) != b;
    }
    // The 26 letters and the ten pairs above 0x7F.
    EXPECT_EQ(folded, 26 + 10);
}

} // namespace
