#pragma once

#include "VXFramework/Utilities/Graphics/Color.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>
#include <optional>

namespace VX::SkinValueSyntax
{

// The value syntaxes of skin and string-table attributes. Each reads a zero-terminated text; the
// String forms read the string's units.

// True exactly for "True".
bool ReadFlag(const char16_t* value);
inline bool ReadFlag(const String& value)
{
    return ReadFlag(value.GetData());
}

// A decimal number: leading blanks, sign, digits, fraction, exponent; reading stops at the first
// other character and no number gives 0. Always with a '.' (never the C locale's separator). An
// empty result when the number is not finite or does not fit a float ("nan", "inf", "1e99"):
// such values would spread through every layout computation.
std::optional<float> ReadFloat(const char16_t* value);
inline std::optional<float> ReadFloat(const String& value)
{
    return ReadFloat(value.GetData());
}

// "0x" (lower-case x) and up to four hex digits, otherwise a decimal integer (saturating).
int32_t ReadInteger(const char16_t* value);
inline int32_t ReadInteger(const String& value)
{
    return ReadInteger(value.GetData());
}

// A decimal integer only (saturating).
int32_t ReadDecimal(const char16_t* value);
inline int32_t ReadDecimal(const String& value)
{
    return ReadDecimal(value.GetData());
}

// "0x" optional, then 2, 6 or 8 hex digits into a colour that starts all zero.
RGBAColor ReadColor(const String& value);
RGBAColor ReadColor(const char16_t* value);

} // namespace VX::SkinValueSyntax
