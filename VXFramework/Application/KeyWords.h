#pragma once

#include "VXFramework/Application/KeyCode.h"
#include "VXFramework/Platform/VirtualKeys.h"

#include <cstdint>

// The words of pressed keys (a virtual key with the key-down bit and any modifier bits of KeyCode),
// as key handlers compare them and key bindings are made.
namespace VX::KeyWords
{

constexpr uint32_t Pressed(int32_t virtualKey, uint32_t modifierBits = 0)
{
    return KeyCode::KeyDownBit | modifierBits | (uint32_t(virtualKey) << KeyCode::VirtualKeyShift);
}

// Whether a word is a press of a virtual key, whatever its modifiers.
constexpr bool IsPressOf(uint32_t word, int32_t virtualKey)
{
    return (word & (KeyCode::VirtualKeyBits | KeyCode::KeyDownBit | KeyCode::InvalidBit)) ==
           Pressed(virtualKey);
}

// Keys pressed without modifiers.
constexpr uint32_t Return = Pressed(VirtualKey::Return);
constexpr uint32_t Escape = Pressed(VirtualKey::Escape);
constexpr uint32_t PageUp = Pressed(VirtualKey::PageUp);
constexpr uint32_t PageDown = Pressed(VirtualKey::PageDown);
constexpr uint32_t End = Pressed(VirtualKey::End);
constexpr uint32_t Home = Pressed(VirtualKey::Home);
constexpr uint32_t Left = Pressed(VirtualKey::Left);
constexpr uint32_t Up = Pressed(VirtualKey::Up);
constexpr uint32_t Right = Pressed(VirtualKey::Right);
constexpr uint32_t Down = Pressed(VirtualKey::Down);
constexpr uint32_t Space = Pressed(VirtualKey::Space);

static_assert(Down == 0x20280000u && Return == 0x200D0000u);
static_assert(Pressed(VirtualKey::Tab, KeyCode::ShiftBit) == 0x22090000u);

} // namespace VX::KeyWords
