#pragma once

// C-library style helpers on UTF-16 units (char16_t). Case mapping and case-insensitive comparison
// follow the C locale: only the ASCII letters change.

#include <cstddef>
#include <cstdint>

namespace VX
{

size_t WcsLen(const char16_t* text);
// Units before the first zero, at most maxCount.
size_t WcsNLen(const char16_t* text, size_t maxCount);
// Ordinal comparison on unsigned units: < 0, 0 or > 0.
int WcsCmp(const char16_t* a, const char16_t* b);
// Compares the units folded to lower case (ASCII letters only).
int WcsICmp(const char16_t* a, const char16_t* b);
int WcsNICmp(const char16_t* a, const char16_t* b, size_t maxCount);

char16_t TowUpper(char16_t unit);
char16_t TowLower(char16_t unit);
// C-locale white space: space, \t, \n, \v, \f, \r.
bool IswSpace(char16_t unit);

// First occurrence of needle, or null; an empty needle is found at the start.
const char16_t* WcsStr(const char16_t* text, const char16_t* needle);
// First / last occurrence of unit; the zero unit is found at the terminator.
const char16_t* WcsChr(const char16_t* text, char16_t unit);
const char16_t* WcsRChr(const char16_t* text, char16_t unit);
// Length of the leading run of units in set / not in set.
size_t WcsSpn(const char16_t* text, const char16_t* set);
size_t WcsCSpn(const char16_t* text, const char16_t* set);

// Leading white space and a sign are accepted; parsing stops at the first unit that does not fit.
// No number gives 0; an int out of range saturates.
int32_t WToI(const char16_t* text);
double WToF(const char16_t* text);

} // namespace VX
