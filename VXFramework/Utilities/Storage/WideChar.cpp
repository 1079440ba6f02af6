/*
 * Implements C-library string routines on zero-terminated char16_t text, each walking units up to
 * the terminator; only WToF allocates. Case-insensitive comparison folds through TowLower, and the
 * span routines test set membership with WcsChr.
 */
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace VX
{

size_t WcsLen(const char16_t* text)
{
    const char16_t* p = text;
    while (*p)
        ++p;
    return size_t(p - text);
}

size_t WcsNLen(const char16_t* text, size_t maxCount)
{
    size_t n = 0;
    while (n < maxCount && text[n])
        ++n;
    return n;
}

int WcsCmp(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    // Units are char16_t, so both widen to non-negative ints. Example: u"ab" against u"ac" gives
    // 'b' - 'c' = -1, and any unit above 0x7F sorts after every ASCII unit.
    return int(*a) - int(*b);
}

int WcsICmp(const char16_t* a, const char16_t* b)
{
    // SIZE_MAX lets the comparison run until the first difference or the shared terminator.
    return WcsNICmp(a, b, SIZE_MAX);
}

int WcsNICmp(const char16_t* a, const char16_t* b, size_t maxCount)
{
    for (size_t i = 0; i < maxCount; ++i)
    {
        const int ca = TowLower(a[i]);
        const int cb = TowLower(b[i]);
        // ca == 0 with cb == 0 means both strings ended equal, which gives 0; when b is longer,
        // the result is negative.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

char16_t TowUpper(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') ? char16_t(unit - (u'a' - u'A')) : unit;
}

char16_t TowLower(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') ? char16_t(unit + (u'a' - u'A')) : unit;
}

bool IswSpace(char16_t unit)
{
    // \t to \r are the units 9 to 13.
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

const char16_t* WcsStr(const char16_t* text, const char16_t* needle)
{
    if (!*needle)
        return text;
    for (; *text; ++text)
    {
        size_t i = 0;
        // A terminator in text mismatches any nonzero needle unit, so this loop never reads past
        // the end of text.
        while (needle[i] && text[i] == needle[i])
            ++i;
        if (!needle[i])
            return text;
    }
    return nullptr;
}

const char16_t* WcsChr(const char16_t* text, char16_t unit)
{
    for (;; ++text)
    {
        // Equality is tested before the terminator check, so searching for 0 returns the
        // terminator instead of null.
        if (*text == unit)
            return text;
        if (!*text)
            return nullptr;
    }
}

const char16_t* WcsRChr(const char16_t* text, char16_t unit)
{
    const char16_t* found = nullptr;
    for (;; ++text)
    {
        if (*text == unit)
            found = text;
        if (!*text)
            return found;
    }
}

size_t WcsSpn(const char16_t* text, const char16_t* set)
{
    size_t n = 0;
    // WcsChr also matches the zero unit, but the text[n] test ends the loop before that case
    // arises.
    while (text[n] && WcsChr(set, text[n]))
        ++n;
    return n;
}

size_t WcsCSpn(const char16_t* text, const char16_t* set)
{
    size_t n = 0;
    while (text[n] && !WcsChr(set, text[n]))
        ++n;
    return n;
}

int32_t WToI(const char16_t* text)
{
    while (IswSpace(*text))
        ++text;
    bool negative = false;
    if (*text == u'-' || *text == u'+')
        negative = *text++ == u'-';
    // Accumulate the magnitude in 64 bits and saturate, instead of overflowing.
    int64_t value = 0;
    // A negative result may reach 2147483648, one past INT32_MAX. Example: u"99999999999" stops
    // growing at 2147483647, and the remaining digits are only skipped.
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    for (; *text >= u'0' && *text <= u'9'; ++text)
    {
        if (value < limit)
            value = value * 10 + (*text - u'0');
        if (value > limit)
            value = limit;
    }
    return int32_t(negative ? -value : value);
}

double WToF(const char16_t* text)
{
    while (IswSpace(*text))
        ++text;
    // Every unit a number can contain is ASCII; the C library parses the ASCII prefix.
    std::string ascii;
    for (; *text && *text < 0x80; ++text)
        ascii.push_back(char(*text));
    // Example: u"  3.5e2x" becomes "3.5e2x", and strtod reads 350 from its numeric prefix.
    return std::strtod(ascii.c_str(), nullptr);
}

} // namespace VX
