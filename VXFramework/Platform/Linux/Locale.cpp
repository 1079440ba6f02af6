/*
 * Turns POSIX locale names into 16-bit language ids and classifies code points as printable or
 * white space. GetUserDefaultLangID takes the first set variable among LC_ALL, LC_MESSAGES and
 * LANG; GetSystemDefaultLangID reads the LANG line of /etc/default/locale and otherwise falls back
 * to the user's. Both go through LanguageIdFromLocaleName, which falls back to 0x0409 (the id the
 * table gives "en") for a null or unknown name. The character tests use the C.UTF-8 classes when
 * glibc has them and a coarse rule otherwise.
 */
#include "VXFramework/Platform/Locale.h"
#include "VXFramework/Platform/Linux/Environment.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <fstream>
#include <string>

namespace VX::Platform
{

namespace
{

struct LocaleEntry
{
    // Territory entries of a language must come before the language alone, since the first match
    // wins.
    const char* name; // language, or language_TERRITORY
    uint16_t id;
};

// Language and territory first, then the language alone (its usual primary sublanguage).
const LocaleEntry Entries[] = {
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_US", 0x0409}, {"en", 0x0409},
    {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"de", 0x0407},    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C}, {"fr", 0x040C},    {"es_MX", 0x080A}, {"es", 0x0C0A},    {"it", 0x0410},
    {"pt_BR", 0x0416}, {"pt", 0x0816},    {"nl_BE", 0x0813}, {"nl", 0x0413},    {"sv", 0x041D},
    {"da", 0x0406},    {"nb", 0x0414},    {"nn", 0x0814},    {"no", 0x0414},    {"fi", 0x040B},
    {"pl", 0x0415},    {"cs", 0x0405},    {"sk", 0x041B},    {"hu", 0x040E},    {"ru", 0x0419},
    {"uk", 0x0422},    {"tr", 0x041F},    {"el", 0x0408},    {"ja", 0x0411},    {"ko", 0x0412},
    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh", 0x0804},    {"ar", 0x0401},    {"he", 0x040D},
};

} // namespace

uint16_t LanguageIdFromLocaleName(const char* name)
{
    if (!name)
        return 0x0409;
    std::string text(name);
    // Drop ".codeset" and "@modifier".
    text = text.substr(0, text.find_first_of(".@"));
    for (const LocaleEntry& entry : Entries)
    {
        const size_t length = std::strlen(entry.name);
        // The entry must match a whole language or language_territory prefix. For example, "de_DE"
        // fails "de_AT" and "de_CH", then matches "de" because text[2] is '_', giving 0x0407.
        // "dex" matches no "de" entry.
        if (text.compare(0, length, entry.name) == 0 && (text.size() == length || text[length] == '_'))
        {
            // A territory entry needs the whole text; a language entry takes any territory.
            if (std::strchr(entry.name, '_') && text.size() != length)
                continue;
            return entry.id;
        }
    }
    return 0x0409;
}

uint16_t GetUserDefaultLangID()
{
    // Later variables are read only while earlier ones are unset or empty, so LC_ALL overrides
    // LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const std::string value = Environment(name);
        if (!value.empty())
            return LanguageIdFromLocaleName(value.c_str());
    }
    return 0x0409;
}

uint16_t GetSystemDefaultLangID()
{
    std::ifstream file("/etc/default/locale");
    std::string line;
    while (std::getline(file, line))
    {
        if (line.compare(0, 5, "LANG=") != 0)
            continue;
        std::string value = line.substr(5);
        // Quotes around the value are stripped. For example, LANG="fr_CA.UTF-8" gives fr_CA, which
        // maps to 0x0C0C.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (!value.empty())
            return LanguageIdFromLocaleName(value.c_str());
    }
    // This is reached when the file is missing or has no non-empty LANG line.
    return GetUserDefaultLangID();
}

namespace
{

// Classes from the C.UTF-8 locale, made once and never freed; null when glibc lacks it.
locale_t UnicodeClasses()
{
    // The static is initialised once, even with several threads calling.
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return classes;
}

bool IsCodePoint(char32_t c)
{
    // Surrogates and values above 0x10FFFF are rejected before the cast to wint_t, so the
    // classifier only sees real code points.
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

} // namespace

bool IsPrintableCharacter(char32_t codePoint)
{
    if (!IsCodePoint(codePoint))
        return false;
    if (const locale_t classes = UnicodeClasses())
        return iswprint_l(wint_t(codePoint), classes) != 0;
    // Without the table: everything but the control characters.
    return codePoint >= 0x20 && codePoint != 0x7F && !(codePoint >= 0x80 && codePoint < 0xA0);
}

bool IsWhiteSpaceCharacter(char32_t codePoint)
{
    if (!IsCodePoint(codePoint))
        return false;
    if (const locale_t classes = UnicodeClasses())
        return iswspace_l(wint_t(codePoint), classes) != 0;
    // The fallback covers space plus tab through carriage return.
    return codePoint == ' ' || (codePoint >= 0x09 && codePoint <= 0x0D);
}

} // namespace VX::Platform
