#pragma once

#include "VXFramework/Utilities/Graphics/Color.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>
#include <optional>

namespace VX::SkinValueSyntax
{

// The value syntaxes of skin and string-table attributes.

// True exactly for "True".
bool ReadFlag(const String& value);

// A decimal number: leading blanks, sign, digits, fraction, exponent; reading stops at the first
// other character and no number gives 0. Always with a '.' (never the C locale's separator). An
// empty result when the number is not finite or does not fit a float ("nan", "inf", "1e99"):
// such values would spread through every layout computation.
std::optional<float> ReadFloat(const String& value);

// "0x" (lower-case x) and up to four hex digits, otherwise a decimal integer (saturating).
int32_t ReadInteger(const String& value);

// A decimal integer only (saturating).
int32_t ReadDecimal(const String& value);

// "0x" optional, then 2, 6 or 8 hex digits into a colour that starts all zero.
RGBAColor ReadColor(const String& value);

} // namespace VX::SkinValueSyntax
