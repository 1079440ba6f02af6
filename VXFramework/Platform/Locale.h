#pragma once

#include <cstdint>

namespace VX::Platform
{

// Windows language ids (primary language in the low 10 bits, sublanguage above) for the locale
// names of the environment ("de_DE.UTF-8"). Unknown names give 0x0409 (English, United States),
// as does the "C" or "POSIX" locale.
uint16_t LanguageIdFromLocaleName(const char* name);

// The user's language: LC_ALL, else LC_MESSAGES, else LANG.
uint16_t GetUserDefaultLangID();
// The system's language: the LANG of /etc/default/locale, else the user's.
uint16_t GetSystemDefaultLangID();

// Character classes of Unicode code points, the same whatever the process's locale (the "C"
// locale would call every letter beyond ASCII unprintable). Printable: letters, digits,
// punctuation, symbols and blanks; surrogates and control characters are not.
bool IsPrintableCharacter(char32_t codePoint);
bool IsWhiteSpaceCharacter(char32_t codePoint);

} // namespace VX::Platform
