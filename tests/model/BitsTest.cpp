#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "Bits.h"

using namespace quillet;

// Every field width at every bit position of a 9-byte buffer, on a buffer of
// zeros and one of ones: the field reads back what was stored and no bit
// outside it moves.
TEST(Bits, FieldsStoreTheirValueAndTouchNoOtherBitAtEveryPosition)
{
    for (std::uint8_t background : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        for (std::size_t width = 1; width <= 20; ++width) {
            const std::uint32_t mask = (1U << width) - 1;
            for (std::size_t first = 0; first + width <= 72; ++first) {
                for (std::uint32_t value : {0U, mask, 0xA5A5AU & mask, 0x5A5A5U & mask}) {
                    std::array<std::uint8_t, 9> bytes{};
                    bytes.fill(background);
                    const auto before = bytes;
                    bits::setBits(bytes, first, width, value | ~mask); // bits above the width are dropped
                    ASSERT_EQ(bits::getBits(bytes, first, width), value) << "first " << first << " width " << width;
                    for (std::size_t b = 0; b < 72; ++b) {
                        if (b >= first && b < first + width)
                            continue;
                        ASSERT_EQ(bits::getBit(bytes, b), bits::getBit(before, b))
                            << "bit " << b << " moved, field " << first << "+" << width;
                    }
                }
            }
        }
    }
}

TEST(Bits, IntegersAreLittleEndianWithTheirSignedness)
{
    std::array<std::uint8_t, 8> bytes{};
    bits::setI32(bytes, 1, -2);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
    EXPECT_EQ(bits::getI32(bytes, 1), -2);
    EXPECT_EQ(bits::getU32(bytes, 1), 0xFFFFFFFEU);

    bits::setU16(bytes, 5, 0x1234);
    EXPECT_EQ(bytes[5], 0x34);
    EXPECT_EQ(bytes[6], 0x12);
    bits::setI16(bytes, 6, -32768);
    EXPECT_EQ(bits::getI16(bytes, 6), -32768);
    EXPECT_EQ(bytes[5], 0x34) << "a 16-bit store must not reach the byte before it";
    EXPECT_EQ(bytes[0], 0);

    // A 64-bit word read anywhere, not only where a word is aligned.
    const std::array<std::uint8_t, 10> counting{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF0};
    EXPECT_EQ(bits::getU64(counting, 1), 0x0908070605040302ULL);
    EXPECT_EQ(bits::getU64(counting, 2), 0xF009080706050403ULL);
    static_assert(bits::getU64(std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0, 0, 0x80}, 0) == 0x8000000000000000ULL);
}
