#pragma once

// printf-style formatting of UTF-16 text with the conversions of the Windows wide printf family:
//   %s  a UTF-16 string (const char16_t*), %S or %hs a UTF-8 string (const char*), %ls/%ws UTF-16;
//   %c  a UTF-16 unit, %C or %hc a narrow char;
//   %d %i %u %o %x %X integers: no modifier and l take 32 bits (long is 32-bit there),
//       ll, I64 and j take 64 bits, z, I and t pointer-sized ones, h and hh short and char;
//   %f %F %e %E %g %G %a %A doubles (l is ignored, L takes a long double); %p a pointer;
//   flags - + space # 0, width and precision (also *), %% for a percent sign.
// A null string prints "(null)". An unknown conversion is copied as it stands.
// The result has no length limit: it is built on the heap.

#include <cstdarg>
#include <string>

namespace VX
{

std::u16string VFormatText(const char16_t* format, va_list args);
std::u16string FormatText(const char16_t* format, ...);

} // namespace VX
