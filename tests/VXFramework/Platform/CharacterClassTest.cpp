#include <gtest/gtest.h>

#include <clocale>

#include "VXFramework/Platform/Locale.h"

namespace VX::Platform
{
namespace
{

// The classes hold in the "C" locale a program starts in, where the C library's own test would
// refuse every letter beyond ASCII.
TEST(CharacterClasses, PrintableAndWhiteInAnyLanguage)
{
    std::setlocale(LC_ALL, "C");
    struct Case
    {
        char32_t c;
        bool printable;
        bool white;
    } cases[] = {
        {U'a', true, false},      {U'\u00e9', true, false}, {U'\u00df', true, false},
        {U'\u65e5', true, false}, {U'\u0416', true, false}, {U'\U0001F600', true, false},
        {U' ', true, true},       {U'\u3000', true, true},  {U'\t', false, true},
        {0x7F, false, false},     {0x1B, false, false},     {0x9F, false, false},
        {0xD83D, false, false},   {0xDE00, false, false},   {0x110000, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsPrintableCharacter(c.c), c.printable) << std::hex << uint32_t(c.c);
        EXPECT_EQ(IsWhiteSpaceCharacter(c.c), c.white) << std::hex << uint32_t(c.c);
    }
}

} // namespace
} // namespace VX::Platform
