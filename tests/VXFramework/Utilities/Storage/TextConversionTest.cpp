/*
 * Tests the UTF-8 and UTF-16 converters. String::ConvertFrom builds UTF-16 from UTF-8 and
 * StringUTF8::ConvertFrom does the reverse, each returning S_OK or E_FAIL. On a fault each keeps
 * only the text converted before it, in a new buffer sized to that text plus a terminator. Empty
 * or null input yields the shared empty buffers. Reference encoders check a random round trip, and
 * the low-level functions report their result together with the counts of units read and written.
 */
#include "VXFramework/Utilities/Storage/String.h"
#include "VXFramework/Utilities/Storage/TextConversion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace VX
{
namespace
{

// Reads up to the first zero unit, so the comparison also needs the terminator to be in place.
std::u16string Units(const RCPtr<LIBuffer>& buffer)
{
    return std::u16string(static_cast<const char16_t*>(buffer->GetData()));
}

std::string Bytes(const RCPtr<LIBuffer>& buffer)
{
    return std::string(static_cast<const char*>(buffer->GetData()));
}

struct Utf8Case
{
    const char* name;
    std::string input;
    int32_t length; // -1: the whole text with its terminator
    VXRESULT result;
    std::u16string expected;
};

TEST(TextConversionTest, Utf8ToUtf16)
{
    // On E_FAIL the expected text is what was decoded before the faulting sequence, so a fault in
    // the first sequence leaves an empty text.
    const Utf8Case cases[] = {
        {"ascii", "abc", -1, S_OK, u"abc"},
        {"two-byte", "\xC3\xA9", -1, S_OK, u"\u00E9"},
        {"three-byte", "\xE2\x82\xAC", -1, S_OK, u"\u20AC"},
        {"four-byte to pair", "\xF0\x9F\x98\x80", -1, S_OK, u"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", -1, S_OK, u"\U0010FFFF"},
        {"last before surrogates", "\xED\x9F\xBF", -1, S_OK, u"\uD7FF"},
        {"explicit length cuts", "abcdef", 3, S_OK, u"abc"},
        {"one ascii byte", "A", 1, S_OK, u"A"},
        {"one high byte", "\xC3", 1, E_FAIL, u""},
        {"lone continuation", "a\x80z", -1, E_FAIL, u"a"},
        {"overlong zero", "ok\xC0\x80z", -1, E_FAIL, u"ok"},
        {"overlong two-byte lead", "\xC1\xBF", -1, E_FAIL, u""},
        {"overlong three-byte", "x\xE0\x80\xAF", -1, E_FAIL, u"x"},
        {"overlong four-byte", "x\xF0\x8F\xBF\xBF", -1, E_FAIL, u"x"},
        {"encoded high surrogate", "x\xED\xA0\x80", -1, E_FAIL, u"x"},
        {"encoded low surrogate", "x\xED\xBF\xBF", -1, E_FAIL, u"x"},
        {"above U+10FFFF", "x\xF4\x90\x80\x80", -1, E_FAIL, u"x"},
        {"lead above F4", "x\xF5\x80\x80\x80", -1, E_FAIL, u"x"},
        {"five-byte lead", "x\xF8\x88\x80\x80\x80", -1, E_FAIL, u"x"},
        {"bad continuation", "x\xC3(", -1, E_FAIL, u"x"},
        // Leads whose second byte has a narrower range still need a continuation byte there.
        {"ED before an ascii byte", "x\xED\x41\x80", -1, E_FAIL, u"x"},
        {"F4 before an ascii byte", "x\xF4\x60\x85\x85", -1, E_FAIL, u"x"},
        {"E0 before an ascii byte", "x\xE0\x41\x80", -1, E_FAIL, u"x"},
        {"F0 before an ascii byte", "x\xF0\x41\x80\x80", -1, E_FAIL, u"x"},
        {"bad third byte", "x\xE2\x82(", -1, E_FAIL, u"x"},
        {"truncated three-byte", "ab\xE2", -1, E_FAIL, u"ab"},
        {"truncated by length", "ab\xE2\x82\xAC", 4, E_FAIL, u"ab"},
        {"truncated four-byte", "ab\xF0\x9F\x98", 5, E_FAIL, u"ab"},
        {"stops at the first fault", "a\xC3\xA9\xFF\xC3\xA9", -1, E_FAIL, u"a\u00E9"},
    };
    for (const Utf8Case& c : cases)
    {
        // The test starts from an existing buffer to show that ConvertFrom replaces it rather than
        // writing into it.
        RCPtr<LIBuffer> buffer = LStringBuffer::Create(6, 0, true);
        const RCPtr<LIBuffer> old = buffer;
        EXPECT_EQ(String::ConvertFrom(buffer, c.input.c_str(), c.length), c.result) << c.name;
        EXPECT_NE(buffer.Get(), old.Get()) << c.name;
        EXPECT_EQ(Units(buffer), c.expected) << c.name;
        // The buffer is trimmed to the text and its terminator.
        EXPECT_EQ(buffer->GetSize(), (c.expected.size() + 1) * 2) << c.name;
    }
}

struct Utf16Case
{
    const char* name;
    std::u16string input;
    int32_t length;
    VXRESULT result;
    std::string expected;
};

TEST(TextConversionTest, Utf16ToUtf8)
{
    // Unpaired surrogates are written as three-byte sequences and still give S_OK. With an
    // explicit length, a high surrogate in the last unit gives E_FAIL and is dropped. Of two highs
    // in a row, the first is unpaired and the second pairs with the low that follows.
    const Utf16Case cases[] = {
        {"ascii", u"abc", -1, S_OK, "abc"},
        {"two-byte", u"\u00E9", -1, S_OK, "\xC3\xA9"},
        {"three-byte", u"\uFFFD", -1, S_OK, "\xEF\xBF\xBD"},
        {"pair to four-byte", u"\U0001F600", -1, S_OK, "\xF0\x9F\x98\x80"},
        {"highest pair", u"\U0010FFFF", -1, S_OK, "\xF4\x8F\xBF\xBF"},
        {"lone low surrogate", u"a\xDC00z", -1, S_OK, "a\xED\xB0\x80z"},
        {"high before non-low", u"a\xD800z", -1, S_OK, "a\xED\xA0\x80z"},
        {"two highs", u"\xD83D\xD83D\xDE00", -1, S_OK, "\xED\xA0\xBD\xF0\x9F\x98\x80"},
        // In a whole-text conversion the terminator follows the high surrogate.
        {"high at the end of the text", u"ab\xD800", -1, S_OK, "ab\xED\xA0\x80"},
        {"high at the end of a length", u"ab\xD800", 3, E_FAIL, "ab"},
        {"explicit length cuts", u"abcdef", 2, S_OK, "ab"},
    };
    for (const Utf16Case& c : cases)
    {
        // The buffer starts null, so ConvertFrom must create one.
        RCPtr<LIBuffer> buffer;
        EXPECT_EQ(StringUTF8::ConvertFrom(buffer, c.input.c_str(), c.length), c.result) << c.name;
        ASSERT_TRUE(buffer) << c.name;
        EXPECT_EQ(Bytes(buffer), c.expected) << c.name;
        // For narrow text the size counts bytes: the text plus one for the terminator.
        EXPECT_EQ(buffer->GetSize(), c.expected.size() + 1) << c.name;
    }
}

// Both "" and null input, null even with a length of 5, give the shared empty buffers, which the
// pointer comparisons check.
TEST(TextConversionTest, EmptyInputSharesTheEmptyBuffer)
{
    RCPtr<LIBuffer> wide;
    EXPECT_EQ(String::ConvertFrom(wide, "", -1), S_OK);
    EXPECT_EQ(wide->GetData(), static_cast<const void*>(EmptyString.GetData()));
    EXPECT_EQ(String::ConvertFrom(wide, nullptr, 5), S_OK);
    EXPECT_EQ(wide->GetData(), static_cast<const void*>(EmptyString.GetData()));

    RCPtr<LIBuffer> narrow;
    EXPECT_EQ(StringUTF8::ConvertFrom(narrow, u"", -1), S_OK);
    EXPECT_EQ(narrow->GetData(), static_cast<const void*>(EmptyStringUTF8.GetData()));
    EXPECT_EQ(StringUTF8::ConvertFrom(narrow, nullptr, -1), S_OK);
    EXPECT_EQ(narrow->GetData(), static_cast<const void*>(EmptyStringUTF8.GetData()));
}

// Encoders written straight from the encoding rules, to check the converter against.
void AppendUtf16(std::u16string& out, char32_t cp)
{
    // Code points below 0x10000 take one unit. For example, 0x1F600 minus 0x10000 is 0xF600, whose
    // upper 10 bits (0x3D) give 0xD83D and lower 10 bits (0x200) give 0xDE00.
    if (cp < 0x10000)
    {
        out.push_back(char16_t(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
}

// The range of the code point picks 1 to 4 bytes, and each continuation byte carries 6 bits under
// 0x80. For example, 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out.push_back(char(cp));
    else if (cp < 0x800)
        out += {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
    else if (cp < 0x10000)
        out += {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    else
        out += {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                char(0x80 | (cp & 0x3F))};
}

TEST(TextConversionTest, RandomValidTextRoundTrips)
{
    // A fixed seed makes every run produce the same texts, so a failing round can be repeated.
    std::mt19937 random(20240611u);
    // Weighted towards every encoded length.
    std::uniform_int_distribution<int> plane(0, 3);
    // ascii starts at 1 because a zero unit would end the text early in the whole-text (-1)
    // conversions.
    std::uniform_int_distribution<char32_t> ascii(1, 0x7F), twoByte(0x80, 0x7FF), bmp(0x800, 0xFFFF),
        supplementary(0x10000, 0x10FFFF);
    std::uniform_int_distribution<int> length(1, 40);
    for (int round = 0; round < 500; ++round)
    {
        std::u16string utf16;
        std::string utf8;
        const int count = length(random);
        for (int i = 0; i < count; ++i)
        {
            char32_t cp;
            switch (plane(random))
            {
            case 0:
                cp = ascii(random);
                break;
            case 1:
                cp = twoByte(random);
                break;
            case 2:
                // Surrogate values are skipped because they are not code points of their own, and
                // the UTF-8 decoder rejects them.
                do
                    cp = bmp(random);
                while (cp >= 0xD800 && cp <= 0xDFFF);
                break;
            default:
                cp = supplementary(random);
            }
            AppendUtf16(utf16, cp);
            AppendUtf8(utf8, cp);
        }
        RCPtr<LIBuffer> narrow;
        // The second conversion starts from the converter's own UTF-8 output, so both directions
        // are checked in each round.
        ASSERT_EQ(StringUTF8::ConvertFrom(narrow, utf16.c_str(), -1), S_OK) << "round " << round;
        ASSERT_EQ(Bytes(narrow), utf8) << "round " << round;
        RCPtr<LIBuffer> wide;
        ASSERT_EQ(String::ConvertFrom(wide, static_cast<const char*>(narrow->GetData()), -1), S_OK)
            << "round " << round;
        ASSERT_EQ(Units(wide), utf16) << "round " << round;
    }
}

TEST(TextConversionTest, ConverterReportsWhereItStopped)
{
    char16_t units[8] = {};
    // All 3 bytes are read and become 2 units: one ASCII unit and one two-byte sequence.
    const ConversionOutcome ok = ConvertUTF8toUTF16("a\xC3\xA9", 3, units, 8);
    EXPECT_EQ(ok.result, ConversionResult::ConversionOK);
    EXPECT_EQ(ok.read, 3u);
    EXPECT_EQ(ok.written, 2u);

    const ConversionOutcome bad = ConvertUTF8toUTF16("ab\xE0\x80\x80", 5, units, 8);
    EXPECT_EQ(bad.result, ConversionResult::SourceIllegal);
    // read stops at the start of the faulting sequence, after the 2 good bytes.
    EXPECT_EQ(bad.read, 2u);

    char bytes[4] = {};
    // A 2-byte target cannot hold a three-byte sequence, so nothing is written rather than part of
    // one.
    const ConversionOutcome full = ConvertUTF16toUTF8(u"\u20AC", 1, bytes, 2);
    EXPECT_EQ(full.result, ConversionResult::TargetExhausted);
    EXPECT_EQ(full.written, 0u);
}

} // namespace
} // namespace VX
