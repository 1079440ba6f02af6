/*
 * Tests the char16_t string helpers against tables of inputs: case folding and case mapping that
 * affect only ASCII letters, integer and floating-point parsing under C-locale rules, and the
 * length, search and span functions. Each row that fails is reported by its index.
 */
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace VX
{
namespace
{

int Sign(int value)
{
    // Comparisons are checked only by sign, so a helper may return any magnitude.
    return (value > 0) - (value < 0);
}

TEST(WideCharTest, CaseInsensitiveCompareFoldsAsciiOnly)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    // The last two rows show which way letters fold: '_' (0x5F) against 'A' folded to 'a' (0x61)
    // is negative, while folding to upper case would compare against 0x41 and be positive.
    const Case cases[] = {
        {u"ABC", u"abc", 0},
        {u"abc", u"ABD", -1},
        {u"abcd", u"ABC", 1},
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"\u00C9", u"\u00E9", -1}, // not folded in the C locale
        // Folding is to lower case, so '_' (0x5F) sorts before 'a' but after 'Z' folded to 'z'? No: 'z' is
        // 0x7A.
        {u"_", u"A", -1},
        {u"[", u"a", -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Sign(WcsICmp(cases[i].a, cases[i].b)), cases[i].sign) << "case " << i;
    EXPECT_EQ(WcsNICmp(u"abcX", u"ABCy", 3), 0);
    EXPECT_NE(WcsNICmp(u"abcX", u"ABCy", 4), 0);
    EXPECT_LT(WcsCmp(u"B", u"a"), 0);
    EXPECT_GT(WcsCmp(u"\uFFFF", u"a"), 0);
}

TEST(WideCharTest, CaseMappingTouchesOnlyAsciiLetters)
{
    // '@', '[', '`' and '{' sit just outside the ranges 'A'..'Z' and 'a'..'z', so they check both
    // ends of each range.
    const std::u16string all = u"az AZ @[`{ \u00E9\u00C9\u0131\u0430";
    std::u16string upper, lower;
    for (char16_t unit : all)
    {
        upper.push_back(TowUpper(unit));
        lower.push_back(TowLower(unit));
    }
    EXPECT_EQ(upper, u"AZ AZ @[`{ \u00E9\u00C9\u0131\u0430");
    EXPECT_EQ(lower, u"az az @[`{ \u00E9\u00C9\u0131\u0430");
}

TEST(WideCharTest, ToIntTable)
{
    struct Case
    {
        const char16_t* text;
        int32_t value;
    };
    // Out-of-range values are clamped to INT32_MIN or INT32_MAX. "0x1F" gives 0 because parsing
    // stops at 'x' after the leading 0.
    const Case cases[] = {
        {u"42", 42},
        {u" 42abc", 42},
        {u"\t\r\n\v\f-17", -17},
        {u"+8", 8},
        {u"abc", 0},
        {u"", 0},
        {u"-", 0},
        {u"- 5", 0},
        {u"0x1F", 0},
        {u"007", 7},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"2147483648", INT32_MAX},
        {u"-99999999999999999999", INT32_MIN},
        {u"\u00A012", 0}, // no-break space is not C-locale white space
        {u"\uFF11", 0},   // full-width digit
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(WToI(cases[i].text), cases[i].value) << "case " << i;
}

TEST(WideCharTest, ToDoubleTable)
{
    struct Case
    {
        const char16_t* text;
        double value;
    };
    // "1e" gives 1.0 because an exponent with no digits is ignored; "1,5" gives 1.0 because only
    // '.' is a decimal point.
    const Case cases[] = {
        {u"1.5e2", 150.0}, {u"  -2.25xyz", -2.25}, {u".5", 0.5},    {u"abc", 0.0},       {u"", 0.0},
        {u"3.", 3.0},      {u"1e", 1.0},           {u"+7E-1", 0.7}, {u"12\u00E9", 12.0}, {u"1,5", 1.0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_DOUBLE_EQ(WToF(cases[i].text), cases[i].value) << "case " << i;
    EXPECT_TRUE(std::isinf(WToF(u"1e999")));
}

TEST(WideCharTest, SearchHelpers)
{
    const char16_t* text = u"a/b\\c/d";
    EXPECT_EQ(WcsLen(text), 7u);
    EXPECT_EQ(WcsNLen(text, 3), 3u);
    EXPECT_EQ(WcsNLen(text, 100), 7u);
    EXPECT_EQ(WcsStr(text, u"c/"), text + 4);
    EXPECT_EQ(WcsStr(text, u""), text);
    EXPECT_EQ(WcsStr(text, u"dd"), nullptr);
    EXPECT_EQ(WcsChr(text, u'/'), text + 1);
    EXPECT_EQ(WcsRChr(text, u'/'), text + 5);
    // Searching for 0 finds the terminator at index 7.
    EXPECT_EQ(WcsChr(text, 0), text + 7);
    EXPECT_EQ(WcsRChr(text, u'x'), nullptr);
    EXPECT_EQ(WcsSpn(u"  \tx ", u" \t"), 3u);
    EXPECT_EQ(WcsCSpn(text, u"\\/"), 1u);
    EXPECT_EQ(WcsCSpn(u"abc", u"/"), 3u);
}

} // namespace
} // namespace VX
