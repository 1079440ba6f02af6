#include "VXFramework/ControlBase/Skin/SkinValueSyntax.h"

#include "VXFramework/Utilities/Storage/WideChar.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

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

bool ReadFlag(const String& value)
{
    return value == u"True";
}

std::optional<float> ReadFloat(const String& value)
{
    const char16_t* text = value.GetData();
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

int32_t ReadInteger(const String& value)
{
    const StringUTF8 text = value.ToUTF8();
    const char* units = text.GetData();
    if (units[0] == '0' && units[1] == 'x')
    {
        int32_t result = 0;
        for (int i = 2; i < 6; ++i)
        {
            const int digit = HexValue(units[i]);
            if (digit < 0)
                break;
            result = result * 16 + digit;
        }
        return result;
    }
    return WToI(value.GetData());
}

int32_t ReadDecimal(const String& value)
{
    return WToI(value.GetData());
}

RGBAColor ReadColor(const String& value)
{
    RGBAColor color;
    color.Parse(value.ToUTF8().GetData());
    return color;
}

} // namespace VX::SkinValueSyntax
