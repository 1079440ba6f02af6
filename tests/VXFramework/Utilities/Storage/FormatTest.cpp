/*
 * Tests the printf-style wide formatting: FormatText, String::FromFormat and String::Format
 * against expected char16_t text, plus the ToString overloads that place a decimal point. Results
 * are compared through Narrow, which turns both sides into UTF-8 std::string so a mismatch prints
 * as readable text.
 */
#include "VXFramework/Utilities/Storage/String.h"
#include "VXFramework/Utilities/Storage/StringFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace VX
{
namespace
{

std::u16string Text(const String& s)
{
    // The length comes from GetLength, so the copy does not depend on a terminator.
    return std::u16string(s.GetData(), size_t(s.GetLength()));
}

std::string Narrow(const std::u16string& s)
{
    return std::string(String(s.c_str()).ToUTF8().GetData());
}

struct FormatCase
{
    std::u16string actual;
    std::u16string expected;
};

TEST(FormatTest, ConversionsFollowTheWidePrintfFamily)
{
    const char16_t* nullWide = nullptr;
    const char* nullNarrow = nullptr;
    // Length modifiers truncate before printing: %hd of 70000 gives 70000 - 65536 = 4464, and %hhd
    // of 300 gives 300 - 256 = 44. A null string prints as (null). %S and %hs take narrow UTF-8
    // text. An unknown conversion and a trailing percent sign are copied unchanged. %p prints
    // sixteen upper-case hex digits.
    const FormatCase cases[] = {
        {FormatText(u"%d|%i", -42, 7), u"-42|7"},
        {FormatText(u"%d", INT_MIN), u"-2147483648"},
        {FormatText(u"%u", 4294967295u), u"4294967295"},
        // long is 32 bits on the system these formats come from
        {FormatText(u"%lu|%ld", 4000000000u, -5), u"4000000000|-5"},
        {FormatText(u"%lld|%I64d|%llu", -9000000000LL, 9000000000LL, 18446744073709551615ULL),
         u"-9000000000|9000000000|18446744073709551615"},
        {FormatText(u"%zu|%Iu", size_t(12), size_t(34)), u"12|34"},
        {FormatText(u"%hd|%hu|%hhd", 70000, 70000, 300), u"4464|4464|44"},
        {FormatText(u"%X|%x|%#x|%#X|%o|%#o", 0x8000A020u, 255, 255, 0, 8, 8), u"8000A020|ff|0xff|0|10|010"},
        // '#' makes an octal number start with 0 even when the precision leaves no digit.
        {FormatText(u"[%#.0o][%#.0x][%#o][%.0o][%#05o]", 0, 0, 0, 0, 8), u"[0][][0][][00010]"},
        {FormatText(u"[%5d][%-5d][%05d][%+d][% d][%.3d][%.0d]", 42, 42, -42, 42, 42, 7, 0),
         u"[   42][42   ][-0042][+42][ 42][007][]"},
        {FormatText(u"[%*d][%-*d][%.*d]", 4, 1, 3, 2, 3, 5), u"[   1][2  ][005]"},
        {FormatText(u"[%*d]", -4, 1), u"[1   ]"},
        {FormatText(u"%s|%ls|%ws", u"wide \u00E9", u"x", u"y"), u"wide \u00E9|x|y"},
        {FormatText(u"%S|%hs", "utf8 \xC3\xA9", "n"), u"utf8 \u00E9|n"},
        {FormatText(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcdef"), u"[    ab][ab    ][ab]"},
        {FormatText(u"%s|%S", nullWide, nullNarrow), u"(null)|(null)"},
        {FormatText(u"%c%c%C%hc|[%3c]", u'\u00E9', u'b', 'c', 'd', u'e'), u"\u00E9bcd|[  e]"},
        {FormatText(u"%lf|%.2lf|%g|%e|%.1f", 2.5, 3.14159, 0.0001, 1234.5, 0.25),
         u"2.500000|3.14|0.0001|1.234500e+03|0.2"},
        {FormatText(u"[%8.3f][%-8.1f][%+.0f]", 3.14159, 2.0, 2.5), u"[   3.142][2.0     ][+2]"},
        {FormatText(u"%G|%E", 1e20, 1.0), u"1E+20|1.000000E+00"},
        {FormatText(u"100%%"), u"100%"},
        {FormatText(u"%%.%dlf", 2), u"%.2lf"},
        {FormatText(u"bad %y and end %"), u"bad %y and end %"},
        {FormatText(u"%p", reinterpret_cast<void*>(uintptr_t(0xABC))), u"0000000000000ABC"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(Narrow(c.actual), Narrow(c.expected));
}

TEST(FormatTest, OutputLongerThanTheOldFixedBufferIsComplete)
{
    const std::u16string part(10000, u'z');
    // No fixed limit cuts the result: two 10000-character arguments plus the three literal
    // characters give 20003.
    const String s = String::FromFormat(u"<%s|%s>", part.c_str(), part.c_str());
    ASSERT_EQ(s.GetLength(), 20003);
    EXPECT_EQ(Text(s), u"<" + part + u"|" + part + u">");

    // Padding counts toward the length too, so a width of 20000 yields exactly 20000 characters
    // with the digit last.
    const std::u16string padded = FormatText(u"%20000d", 1);
    EXPECT_EQ(padded.size(), 20000u);
    EXPECT_EQ(padded.back(), u'1');

    const std::u16string wide = FormatText(u"%400.1f", 1.0);
    EXPECT_EQ(wide.size(), 400u);
}

TEST(FormatTest, FormatReplacesTheText)
{
    String s(u"old");
    const String shared(s);
    // Format returns the object it was called on and replaces that object's text, while the copy
    // taken earlier keeps "old".
    EXPECT_EQ(&s.Format(u"%d-%s", 5, u"x"), &s);
    EXPECT_EQ(Text(s), u"5-x");
    EXPECT_EQ(Text(shared), u"old");
    EXPECT_EQ(Text(String::FromFormat(u"%X", 0x1F)), u"1F");
}

TEST(FormatTest, IntegerToStringPlacesTheDecimalPoint)
{
    struct Case
    {
        int32_t value;
        int32_t decimals;
        const char16_t* expected;
    };
    // The last decimals digits go after the point, and zeros are padded on the left with no
    // leading zero, so 5 with 2 gives ".05". Zero or negative decimals print the plain integer.
    // INT_MIN, -2147483648, with 3 gives "-2147483.648".
    const Case cases[] = {
        {5, 2, u".05"},
        {123, 2, u"1.23"},
        {0, 2, u".00"},
        {1234, 0, u"1234"},
        {7, 1, u".7"},
        {12345, 3, u"12.345"},
        {12345, 5, u".12345"},
        {12345, 6, u".012345"},
        {-42, 0, u"-42"},
        {-42, -3, u"-42"},
        {-1234, 2, u"-12.34"},
        // The sign stays in front of the padding.
        {-5, 2, u"-.05"},
        {INT_MIN, 3, u"-2147483.648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(ToString(c.value, c.decimals)), c.expected) << c.value << " / " << c.decimals;
}

TEST(FormatTest, UnsignedAndDoubleToString)
{
    // Unsigned values follow the same rule. For a double, decimals is the precision: -1 gives six
    // digits, and 0 gives none.
    EXPECT_EQ(Text(ToString(10u, 1)), u"1.0");
    EXPECT_EQ(Text(ToString(4294967295u, 2)), u"42949672.95");
    EXPECT_EQ(Text(ToString(110u, 0)), u"110");
    EXPECT_EQ(Text(ToString(3.14159, 2)), u"3.14");
    EXPECT_EQ(Text(ToString(2.5, -1)), u"2.500000");
    EXPECT_EQ(Text(ToString(2.0, 0)), u"2");
    EXPECT_EQ(Text(ToString(-0.125, 2)), u"-0.12");
}

} // namespace
} // namespace VX
