#pragma once

#include <cstdint>

namespace VX
{

// The modifier mask on every input event. Mouse and wheel events carry only Ctrl, Shift and Alt;
// key events also carry the side of each modifier.
namespace KeyModifiers
{
constexpr int32_t Ctrl = 0x1;
constexpr int32_t LeftCtrl = 0x2;
constexpr int32_t RightCtrl = 0x4;
constexpr int32_t Shift = 0x8;
constexpr int32_t LeftShift = 0x10;
constexpr int32_t RightShift = 0x20;
constexpr int32_t Alt = 0x40;
constexpr int32_t LeftAlt = 0x80;
constexpr int32_t RightAlt = 0x100;
constexpr int32_t Win = 0x200;
constexpr int32_t LeftWin = 0x400;
constexpr int32_t RightWin = 0x800;
// Carried into key codes, never set by the window.
constexpr int32_t Extra = 0x1000;
} // namespace KeyModifiers

} // namespace VX
