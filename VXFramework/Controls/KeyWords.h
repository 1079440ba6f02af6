#pragma once

#include "VXFramework/Platform/VirtualKeys.h"

#include <cstdint>

// The words of keys pressed without modifiers (virtual key in bits 16 to 23, the key-down bit), as
// key handlers compare them.
namespace VX::KeyWords
{

constexpr uint32_t Pressed(int32_t virtualKey)
{
    return 0x20000000u | (uint32_t(virtualKey) << 16);
}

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

} // namespace VX::KeyWords
