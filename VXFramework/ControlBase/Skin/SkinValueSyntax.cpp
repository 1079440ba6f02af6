#include "VXFramework/ControlBase/Skin/SkinValueSyntax.h"

#include "VXFramework/Utilities/Storage/TextConversion.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace VX::SkinValueSyntax
{

namespace
{

bool IsDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

int HexValue(char unit)
{
    if (unit >= '0' && unit <= '9')
        return unit - '0';
    if (unit >= 'a' && unit <= 'f')
        return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'F')
        return unit - 'A' + 10;
    return -1;
}

} // namespace

bool ReadFlag(const char16_t* value)
{
    return std::u16string_view(value) == u"True";
}

std::optional<float> ReadFloat(const char16_t* value)
{
    const char16_t* text = value;
    while (IswSpace(*text))
        ++text;
    // Copy the longest prefix that has the form of a decimal number.
    std::string number;
    if (*text == u'+' || *text == u'-')
        number += char(*text++);
    bool digits = false;
    while (IsDigit(*text))
    {
        number += char(*text++);
        digits = true;
    }
    if (*text == u'.')
    {
        number += char(*text++);
        while (IsDigit(*text))
        {
            number += char(*text++);
            digits = true;
        }
    }
    if (!digits)
        return 0.0f;
    if (*text == u'e' || *text == u'E')
    {
        const char16_t* exponent = text + 1;
        if (*exponent == u'+' || *exponent == u'-')
            ++exponent;
        if (IsDigit(*exponent))
        {
            while (text != exponent)
                number += char(*text++);
            while (IsDigit(*text))
                number += char(*text++);
        }
    }
    const char* first = number.data();
    if (*first == '+')
        ++first;
    double result = 0.0;
    const auto [end, error] = std::from_chars(first, number.data() + number.size(), result);
    if (error == std::errc::result_out_of_range)
    {
        // A negative exponent can only make the number too small: that reads as 0. Anything else
        // out of range is too large.
        if (number.find("e-") == std::string::npos && number.find("E-") == std::string::npos)
            return std::nullopt;
        result = 0.0;
    }
    else if (error != std::errc())
    {
        return 0.0f;
    }
    if (!std::isfinite(result) || std::fabs(result) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(result);
}

int32_t ReadInteger(const char16_t* value)
{
    if (value[0] == u'0' && value[1] == u'x')
    {
        // Hex digits are ASCII: any other unit (or the terminator) ends them.
        int32_t result = 0;
        for (int i = 2; i < 6; ++i)
        {
            const int digit = value[i] < 0x80 ? HexValue(char(value[i])) : -1;
            if (digit < 0)
                break;
            result = result * 16 + digit;
        }
        return result;
    }
    return WToI(value);
}

int32_t ReadDecimal(const char16_t* value)
{
    return WToI(value);
}

RGBAColor ReadColor(const String& value)
{
    RGBAColor color;
    color.Parse(value.ToUTF8().GetData());
    return color;
}

RGBAColor ReadColor(const char16_t* value)
{
    // A colour is at most ten characters: a short value is converted on the stack, as ToUTF8
    // would (with its terminator), a longer one through a String.
    constexpr size_t ShortUnits = 16;
    const size_t length = std::u16string_view(value).size();
    if (length > ShortUnits)
        return ReadColor(String(value));
    char utf8[4 * (ShortUnits + 1) + 1];
    const size_t written = ConvertUTF16toUTF8(value, length + 1, utf8, 4 * (length + 1)).written;
    utf8[written] = 0;
    RGBAColor color;
    color.Parse(utf8);
    return color;
}

} // namespace VX::SkinValueSyntax
