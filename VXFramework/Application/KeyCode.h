#pragma once

#include <cstdint>

#include "VXFramework/Platform/KeyModifiers.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// One key event or key binding: a packed word with the character or virtual key and the
// modifiers, the sides of the modifiers and a repeat flag.
//
// Word bits: 0-15 character (when 16-23 are 0), 16-23 virtual key, 24 Ctrl, 25 Shift, 26 Alt,
// 27 Cmd (the Win key), 28 the mask's extra flag, 29 key down, 31 invalid.
class KeyCode
{
public:
    using String = VX::String;

    static constexpr uint32_t CharacterBits = 0x0000FFFFu;
    static constexpr uint32_t VirtualKeyBits = 0x00FF0000u;
    static constexpr int VirtualKeyShift = 16;
    static constexpr uint32_t CtrlBit = 1u << 24;
    static constexpr uint32_t ShiftBit = 1u << 25;
    static constexpr uint32_t AltBit = 1u << 26;
    static constexpr uint32_t CmdBit = 1u << 27;
    static constexpr uint32_t ExtraBit = 1u << 28;
    static constexpr uint32_t KeyDownBit = 1u << 29;
    static constexpr uint32_t InvalidBit = 1u << 31;

    // Side bits.
    static constexpr int32_t LeftShiftSide = 0x1;
    static constexpr int32_t RightShiftSide = 0x2;
    static constexpr int32_t LeftCtrlSide = 0x4;
    static constexpr int32_t RightCtrlSide = 0x8;
    static constexpr int32_t LeftAltSide = 0x10;
    static constexpr int32_t RightAltSide = 0x20;
    static constexpr int32_t LeftWinSide = 0x40;
    static constexpr int32_t RightWinSide = 0x80;

    // The invalid key code.
    KeyCode() = default;
    // A character key (no key-down bit), repeat 0.
    KeyCode(uint32_t character, int32_t modifiers);

    static KeyCode Invalid() { return KeyCode(); }
    static KeyCode FromParts(uint32_t word, int32_t sideBits, uint8_t repeat);

    // The side bits of a modifier mask: a side counts only with its general bit.
    static int32_t SideBits(int32_t modifiers);
    // The word bits of a modifier mask.
    static uint32_t ModifierBits(int32_t modifiers);

    // A key from its stored form ("Alt+VKEY_F4", "[65]", "Ctrl+x"). Modifier names are found
    // anywhere in the text, in any case. An empty text gives the invalid key code.
    static KeyCode Parse(const String& text);
    // The stored form, which Parse reads back.
    String ToString() const;
    // The form shown to the user ("Alt+F4").
    String ToDisplayString() const;

    // Character keys compare without Ctrl and Shift; other keys by the whole word. Side bits and
    // repeat never count.
    bool operator==(const KeyCode& other) const;
    bool operator!=(const KeyCode& other) const { return !(*this == other); }

    bool HasVirtualKey() const;
    bool IsValid() const { return (m_word & InvalidBit) == 0; }
    uint32_t GetWord() const { return m_word; }
    int32_t GetSideBits() const { return m_sideBits; }
    uint8_t GetRepeat() const { return m_repeat; }
    int32_t GetVirtualKey() const { return int32_t((m_word & VirtualKeyBits) >> VirtualKeyShift); }
    char16_t GetCharacter() const { return char16_t(m_word & CharacterBits); }

private:
    uint32_t m_word = InvalidBit;
    int32_t m_sideBits = 0;
    uint8_t m_repeat = 0;
};

// The key code of a key event with a virtual key: the key-down bit for key-downs; repeat as the
// event gives it (1 for an auto-repeated key-down and for every key-up).
KeyCode MakeKeyCode(int32_t virtualKey, bool keyDown, uint8_t repeat, int32_t modifiers);

} // namespace VX
