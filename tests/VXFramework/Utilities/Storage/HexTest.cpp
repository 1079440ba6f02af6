/*
 * Checks HexDigitValue for every code below 0x180 against a table built in the loop, then checks
 * that HexBytes and HexDigit write lower-case digits unless HexCase::Upper is given.
 */
#include "VXFramework/Utilities/Storage/Hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace VX
{
namespace
{

TEST(HexTest, DigitValuesAndNonDigits)
{
    for (int c = 0; c < 0x180; ++c)
    {
        int expected = -1;
        if (c >= '0' && c <= '9')
            expected = c - '0';
        else if (c >= 'A' && c <= 'F')
            expected = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            expected = c - 'a' + 10;
        EXPECT_EQ(HexDigitValue(char16_t(c)), expected) << "U+" << std::hex << c;
        // Only codes below 0x80 are also tried as char, since larger values do not fit a signed
        // char.
        if (c < 0x80)
        {
            EXPECT_EQ(HexDigitValue(char(c)), expected) << "byte " << std::hex << c;
        }
    }
    // Bytes above 0x7F are negative chars; none of them is a digit.
    EXPECT_EQ(HexDigitValue(char(0xC6)), -1);
    EXPECT_EQ(HexDigitValue(char(0xB0)), -1);
}

TEST(HexTest, BytesInEitherCase)
{
    const uint8_t bytes[] = {0x00, 0x09, 0x5A, 0xA5, 0xFF};
    EXPECT_EQ(HexBytes(bytes, sizeof bytes), "00095aa5ff");
    EXPECT_EQ(HexBytes(bytes, sizeof bytes, HexCase::Upper), "00095AA5FF");
    EXPECT_EQ(HexBytes(bytes, 0), "");
    EXPECT_EQ(HexDigit(0x3C), 'c');
    EXPECT_EQ(HexDigit(0x3C, HexCase::Upper), 'C');
}

} // namespace
} // namespace VX
