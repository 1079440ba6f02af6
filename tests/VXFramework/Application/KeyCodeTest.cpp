/*
 * Parsing, printing and comparing KeyCode values, together with the VKeyNameTable it relies on. A
 * parameterised table checks that each text gives the expected word, stored form and display form.
 * Separate tests cover the empty text, the display of character keys, equality rules, how a
 * modifier mask folds into general bits and side bits, keys built from window events, and the
 * round trip of every virtual-key name.
 */
#include <gtest/gtest.h>

#include "Support/Utf8.h"

#include "VXFramework/Application/KeyCode.h"
#include "VXFramework/Application/VKeyNameTable.h"

namespace VX
{
namespace
{

using String = VX::String;

using TestSupport::Utf8;

// Each case holds the input text, the expected word, the ToString result and the ToDisplayString
// result.
struct ParseCase
{
    const char16_t* text;
    uint32_t word;
    const char* stored;
    const char* shown;
};

class KeyCodeParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(KeyCodeParse, GivesWordAndBothForms)
{
    const ParseCase& c = GetParam();
    const KeyCode key = KeyCode::Parse(String(c.text));
    EXPECT_EQ(key.GetWord(), c.word);
    EXPECT_EQ(Utf8(key.ToString()), c.stored);
    EXPECT_EQ(Utf8(key.ToDisplayString()), c.shown);
    // Text never names a side, so parsed keys carry no side bits.
    EXPECT_EQ(key.GetSideBits(), 0);
}

// Short names for the word's bits, so expected words read as sums, for example Down | Alt | (115u
// << 16) for Alt+F4.
constexpr uint32_t Down = KeyCode::KeyDownBit;
constexpr uint32_t Ctrl = KeyCode::CtrlBit;
constexpr uint32_t Shift = KeyCode::ShiftBit;
constexpr uint32_t Alt = KeyCode::AltBit;
constexpr uint32_t Cmd = KeyCode::CmdBit;

// The virtual key sits from bit 16 up. Modifier order in the text does not matter, and the stored
// form always writes Ctrl before Shift. An unclosed "[65" keeps only the down bit and prints
// "[0]". VKEY_BACK has no display name, so it shows as empty.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyCodeParse,
    ::testing::Values(
        ParseCase{u"Alt+VKEY_F4", Down | Alt | (115u << 16), "Alt+VKEY_F4", "Alt+F4"},
        ParseCase{u"ctrl+shift+vkey_a", Down | Ctrl | Shift | (65u << 16), "Ctrl+Shift+VKEY_A",
                  "Ctrl+Shift+A"},
        ParseCase{u"Shift+Ctrl+VKEY_A", Down | Ctrl | Shift | (65u << 16), "Ctrl+Shift+VKEY_A",
                  "Ctrl+Shift+A"},
        ParseCase{u"Command+VKEY_PAGEDN", Down | Cmd | (34u << 16), "Cmd+VKEY_PAGEDN", "Cmd+Page Down"},
        // Character keys keep Alt only.
        ParseCase{u"Ctrl+x", u'x', "[120]", "x"}, ParseCase{u"[65]", 65, "[65]", "A"},
        ParseCase{u"Alt+[65]", Alt | 65, "Alt+[65]", "Alt+A"}, ParseCase{u"[65", Down, "[0]", ""},
        // A character key keeps the number's low 16 bits, however long the number.
        ParseCase{u"[65601]", 65, "[65]", "A"}, ParseCase{u"[4295032897]", 65, "[65]", "A"},
        // A name not in the table gives virtual key 0, still a valid word.
        ParseCase{u"Alt+VKEY_NOPE", Down | Alt, "Alt+[0]", "Alt+"},
        // Substring search: "VKEY_LSHIFT" also turns Shift on, "Salt" is Alt + t.
        ParseCase{u"VKEY_LSHIFT", Down | Shift | (160u << 16), "Shift+VKEY_LSHIFT", "Shift+Left Shift"},
        ParseCase{u"Salt", Alt | u't', "Alt+[116]", "Alt+t"},
        // Names that share a code: the first in name order is stored.
        ParseCase{u"VKEY_HANGUL", Down | (21u << 16), "VKEY_HANGEUL", "Kana"},
        ParseCase{u"VKEY_KANJI", Down | (25u << 16), "VKEY_HANJA", "Hanja"},
        ParseCase{u"VKEY_OEM_NEC_EQUAL", Down | (146u << 16), "VKEY_OEM_FJ_JISHO", "NEC Equal"},
        ParseCase{u"VKEY_BACK", Down | (8u << 16), "VKEY_BACK", ""},
        ParseCase{u"VKEY_NUMPAD7", Down | (103u << 16), "VKEY_NUMPAD7", "Numpad 7"},
        ParseCase{u"VKEY_F24", Down | (135u << 16), "VKEY_F24", "F24"}));

// The word is InvalidBit alone, and it prints as empty text.
TEST(KeyCode, EmptyTextIsTheInvalidKey)
{
    const KeyCode key = KeyCode::Parse(String());
    EXPECT_FALSE(key.IsValid());
    EXPECT_EQ(key.GetWord(), KeyCode::InvalidBit);
    EXPECT_EQ(Utf8(key.ToString()), "");
}

// Code 3 with Ctrl shows as "Ctrl+Ctrl+C". Space and 127 show nothing, so Alt with space shows
// just "Alt+", while 126 shows "~".
TEST(KeyCode, DisplayFormOfCharacters)
{
    struct Case
    {
        uint32_t character;
        int32_t mask;
        const char* shown;
    } cases[] = {
        {3, KeyModifiers::Ctrl, "Ctrl+Ctrl+C"},
        {32, 0, ""},
        {32, KeyModifiers::Alt, "Alt+"},
        {126, 0, "~"},
        {127, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(KeyCode(c.character, c.mask).ToDisplayString()), c.shown) << c.character;
}

// For a character key, Ctrl and Shift are ignored and Alt counts. For a virtual key, Ctrl, Shift
// and the down bit all count. Sides and repeat count for neither.
TEST(KeyCode, Equality)
{
    const KeyCode x = KeyCode::Parse(String(u"Ctrl+x"));
    EXPECT_EQ(x, KeyCode(u'x', KeyModifiers::Ctrl | KeyModifiers::Shift));
    EXPECT_EQ(x, KeyCode(u'x', 0));
    EXPECT_NE(x, KeyCode(u'x', KeyModifiers::Alt));
    const KeyCode a = MakeKeyCode(65, true, 0, KeyModifiers::Ctrl);
    EXPECT_NE(a, MakeKeyCode(65, true, 0, KeyModifiers::Ctrl | KeyModifiers::Shift));
    EXPECT_NE(a, MakeKeyCode(65, false, 1, KeyModifiers::Ctrl));
    // Sides and repeat never count.
    EXPECT_EQ(a, MakeKeyCode(65, true, 1, KeyModifiers::Ctrl | KeyModifiers::RightCtrl));
    EXPECT_EQ(KeyCode::Parse(String(u"Alt+VKEY_F4")), MakeKeyCode(115, true, 0, KeyModifiers::Alt));
}

// 0x18 is Shift 0x8 plus the left-side bit 0x10, giving ShiftBit and LeftShiftSide. The side bit
// 0x20 alone gives nothing. A key built directly keeps Ctrl and Shift in its word, unlike a parsed
// character key.
TEST(KeyCode, ModifierMaskAndSides)
{
    struct Case
    {
        int32_t mask;
        uint32_t bits;
        int32_t sides;
    } cases[] = {
        {0x18, KeyCode::ShiftBit, KeyCode::LeftShiftSide},
        {0x20, 0, 0}, // a side without its general bit counts for nothing
        {0x28, KeyCode::ShiftBit, KeyCode::RightShiftSide},
        {0x3, KeyCode::CtrlBit, KeyCode::LeftCtrlSide},
        {0x5, KeyCode::CtrlBit, KeyCode::RightCtrlSide},
        {0xC0, KeyCode::AltBit, KeyCode::LeftAltSide},
        {0x140, KeyCode::AltBit, KeyCode::RightAltSide},
        {0x600, KeyCode::CmdBit, KeyCode::LeftWinSide},
        {0xA00, KeyCode::CmdBit, KeyCode::RightWinSide},
        {0x1000, KeyCode::ExtraBit, 0},
    };
    for (const Case& c : cases)
    {
        const KeyCode key(u'q', c.mask);
        EXPECT_EQ(key.GetWord(), u'q' | c.bits) << std::hex << c.mask;
        EXPECT_EQ(key.GetSideBits(), c.sides) << std::hex << c.mask;
    }
}

// The second argument marks key-down. Only a key-down carries the virtual key, and the repeat
// count is kept.
TEST(KeyCode, WindowKeysCarryDownBitAndRepeat)
{
    const KeyCode down = MakeKeyCode(0x41, true, 1, KeyModifiers::Shift | KeyModifiers::LeftShift);
    EXPECT_TRUE(down.HasVirtualKey());
    EXPECT_EQ(down.GetRepeat(), 1);
    EXPECT_EQ(down.GetVirtualKey(), 0x41);
    const KeyCode up = MakeKeyCode(0x41, false, 1, 0);
    EXPECT_FALSE(up.HasVirtualKey());
    // The stored form needs no parse before it.
    EXPECT_EQ(Utf8(down.ToString()), "Shift+VKEY_A");
}

// Every code from 1 to 255 that has a name must parse back to that code. Its stored form must also
// parse to an equal key, even where several names share the code. The table holds 149 names and
// 143 display names.
TEST(KeyCode, EveryNameRoundTrips)
{
    EXPECT_EQ(VKeyNameTable::GetNameCount(), 149);
    EXPECT_EQ(VKeyNameTable::GetDisplayNameCount(), 143);
    for (int32_t code = 1; code < 256; ++code)
    {
        const String name = VKeyNameTable::KeyToName(code);
        if (name.IsEmpty())
            continue;
        const KeyCode key = KeyCode::Parse(name);
        EXPECT_EQ(key.GetVirtualKey(), code) << Utf8(name);
        EXPECT_EQ(KeyCode::Parse(key.ToString()), key) << Utf8(name);
    }
    // An unknown name gives 0, which is not a real virtual key.
    EXPECT_EQ(VKeyNameTable::NameToKey(String(u"VKEY_NONE")), 0);
    EXPECT_TRUE(VKeyNameTable::KeyToDisplayName(8).IsEmpty());
    EXPECT_EQ(Utf8(VKeyNameTable::KeyToDisplayName(21)), "Kana");
}

} // namespace
} // namespace VX
