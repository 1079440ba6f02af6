/*
 * Packs keys into the 32-bit word laid out in KeyCode.h. The constructor and MakeKeyCode build it
 * from characters, virtual keys and modifier masks. Parse reads the stored text form, ToString
 * writes it, and ToDisplayString makes the text shown to the user, each with Ctrl, Alt, Shift and
 * Cmd prefixes in that order.
 */
#include "VXFramework/Application/KeyCode.h"

#include "VXFramework/Application/VKeyNameTable.h"

namespace VX
{

namespace
{

KeyCode::String Prefixes(uint32_t word)
{
    KeyCode::String text;
    if (word & KeyCode::CtrlBit)
        text += KeyCode::String(u"Ctrl+");
    if (word & KeyCode::AltBit)
        text += KeyCode::String(u"Alt+");
    if (word & KeyCode::ShiftBit)
        text += KeyCode::String(u"Shift+");
    if (word & KeyCode::CmdBit)
        text += KeyCode::String(u"Cmd+");
    return text;
}

// The leading decimal digits of a text; saturates at the largest character.
// The low 16 bits of the leading decimal number (what a character key keeps), however long it is.
uint32_t LeadingNumber(const KeyCode::String& text)
{
    uint32_t value = 0;
    for (const char16_t* p = text.GetData(); *p >= u'0' && *p <= u'9'; ++p)
        value = (value * 10 + uint32_t(*p - u'0')) & KeyCode::CharacterBits;
    return value;
}

} // namespace

KeyCode::KeyCode(uint32_t character, int32_t modifiers)
    : m_word((character & CharacterBits) | ModifierBits(modifiers)), m_sideBits(SideBits(modifiers))
{
}

KeyCode KeyCode::FromParts(uint32_t word, int32_t sideBits, uint8_t repeat)
{
    KeyCode key;
    key.m_word = word;
    key.m_sideBits = sideBits;
    key.m_repeat = repeat;
    return key;
}

int32_t KeyCode::SideBits(int32_t m)
{
    auto both = [m](int32_t bits) { return (m & bits) == bits; };
    int32_t sides = 0;
    if (both(0x18))
        sides |= LeftShiftSide;
    if (both(0x28))
        sides |= RightShiftSide;
    if (both(0x3))
        sides |= LeftCtrlSide;
    if (both(0x5))
        sides |= RightCtrlSide;
    if (both(0xC0))
        sides |= LeftAltSide;
    if (both(0x140))
        sides |= RightAltSide;
    if (both(0x600))
        sides |= LeftWinSide;
    if (both(0xA00))
        sides |= RightWinSide;
    return sides;
}

uint32_t KeyCode::ModifierBits(int32_t m)
{
    uint32_t bits = 0;
    if (m & KeyModifiers::Shift)
        bits |= ShiftBit;
    if (m & KeyModifiers::Ctrl)
        bits |= CtrlBit;
    if (m & KeyModifiers::Alt)
        bits |= AltBit;
    if (m & KeyModifiers::Win)
        bits |= CmdBit;
    if (m & KeyModifiers::Extra)
        bits |= ExtraBit;
    return bits;
}

KeyCode MakeKeyCode(int32_t virtualKey, bool keyDown, uint8_t repeat, int32_t modifiers)
{
    // Only the low 8 bits of the virtual key are kept; virtual key 0x28 pressed with no modifiers
    // gives 0x20280000, the word of KeyWords::Down.
    const uint32_t word = (uint32_t(virtualKey & 0xFF) << KeyCode::VirtualKeyShift) |
                          (keyDown ? KeyCode::KeyDownBit : 0u) | KeyCode::ModifierBits(modifiers);
    return KeyCode::FromParts(word, KeyCode::SideBits(modifiers), repeat);
}

KeyCode KeyCode::Parse(const String& text)
{
    // An empty text names no key at all.
    if (text.IsEmpty())
        return Invalid();
    const String upper = text.ToUpper();
    uint32_t modifiers = 0;
    if (upper.Find(String(u"CTRL")) >= 0)
        modifiers |= CtrlBit;
    if (upper.Find(String(u"ALT")) >= 0)
        modifiers |= AltBit;
    if (upper.Find(String(u"SHIFT")) >= 0)
        modifiers |= ShiftBit;
    if (upper.Find(String(u"COMMAND")) >= 0)
        modifiers |= CmdBit;
    // Character keys keep only Alt: Ctrl and Shift found in the text are dropped, which matches
    // operator== ignoring them for character keys.
    const int32_t altOnly = (modifiers & AltBit) ? KeyModifiers::Alt : 0;

    const int32_t vkey = upper.Find(String(u"VKEY_"));
    if (vkey >= 0)
    {
        // The name runs from "VKEY_" to the end of the text, so "Alt+VKEY_F4" gives the F4 virtual
        // key pressed with Alt.
        const int32_t code = VKeyNameTable::NameToKey(upper.Mid(vkey));
        return FromParts((uint32_t(code & 0xFF) << VirtualKeyShift) | KeyDownBit | modifiers, 0, 0);
    }
    const int32_t open = upper.FindChar(u'[', 0);
    if (open >= 0)
    {
        const int32_t close = upper.FindChar(u']', open);
        if (close < 0)
            return FromParts(KeyDownBit, 0, 0);
        // "[65]" takes the digits between the brackets, giving character 65 with no key-down bit.
        return KeyCode(LeadingNumber(upper.Mid(open + 1, close - open - 1)), altOnly);
    }
    // Otherwise the last character of the unchanged text is the key, so "Ctrl+x" keeps the
    // lowercase x.
    return KeyCode(uint32_t(text.GetData()[text.GetLength() - 1]), altOnly);
}

KeyCode::String KeyCode::ToString() const
{
    String text = Prefixes(m_word);
    if (!IsValid())
        return text;
    // A nonzero virtual-key field selects the table name; otherwise the character is written as
    // "[n]", which Parse reads back through its bracket branch.
    if (m_word & VirtualKeyBits)
        return text + VKeyNameTable::KeyToName(GetVirtualKey());
    return text + String::FromFormat(u"[%d]", int(m_word & CharacterBits));
}

KeyCode::String KeyCode::ToDisplayString() const
{
    String text = Prefixes(m_word);
    if (!IsValid())
        return text;
    if (m_word & VirtualKeyBits)
        return text + VKeyNameTable::KeyToDisplayName(GetVirtualKey());
    const uint32_t c = m_word & CharacterBits;
    // Characters 1 to 26 show as Ctrl and a capital letter, so 1 gives "Ctrl+A" (1 + 64);
    // printable ASCII 33 to 126 shows as itself, and anything else adds nothing.
    if (c >= 1 && c <= 26)
    {
        text += String(u"Ctrl+");
        text.AppendChar(char16_t(c + 64));
    }
    else if (c >= 33 && c <= 126)
        text.AppendChar(char16_t(c));
    return text;
}

bool KeyCode::operator==(const KeyCode& other) const
{
    constexpr uint32_t notCharacter = VirtualKeyBits | InvalidBit;
    // The character rule applies only when both words lack the virtual-key and invalid bits; two
    // invalid codes with equal words therefore compare equal.
    if (!(m_word & notCharacter) && !(other.m_word & notCharacter))
        return ((m_word ^ other.m_word) & ~(CtrlBit | ShiftBit)) == 0;
    return m_word == other.m_word;
}

bool KeyCode::HasVirtualKey() const
{
    return (m_word & VirtualKeyBits) && !(m_word & InvalidBit) && (m_word & KeyDownBit);
}

} // namespace VX
