/*
 * Gives the virtual-key numbers names as int32_t constants, so code that reads key events can
 * compare against names instead of bare numbers. Some runs of keys have only their first member
 * named, and the others are reached by adding an offset to it.
 */
#pragma once

#include <cstdint>

namespace VX
{

// The virtual-key codes the framework's key codes and string tables speak in (the numbering of
// the key names "VKEY_..."). Keys without a name here still have their number in key events.
namespace VirtualKey
{
constexpr int32_t LButton = 0x01;
constexpr int32_t RButton = 0x02;
constexpr int32_t MButton = 0x04;
constexpr int32_t Back = 0x08;
constexpr int32_t Tab = 0x09;
constexpr int32_t Clear = 0x0C;
constexpr int32_t Return = 0x0D;
constexpr int32_t Shift = 0x10;
constexpr int32_t Control = 0x11;
constexpr int32_t Menu = 0x12;
constexpr int32_t Pause = 0x13;
constexpr int32_t Capital = 0x14;
constexpr int32_t Escape = 0x1B;
constexpr int32_t Space = 0x20;
constexpr int32_t PageUp = 0x21;
constexpr int32_t PageDown = 0x22;
constexpr int32_t End = 0x23;
constexpr int32_t Home = 0x24;
constexpr int32_t Left = 0x25;
constexpr int32_t Up = 0x26;
constexpr int32_t Right = 0x27;
constexpr int32_t Down = 0x28;
constexpr int32_t Select = 0x29;
constexpr int32_t Print = 0x2A;
constexpr int32_t Execute = 0x2B;
constexpr int32_t Snapshot = 0x2C;
constexpr int32_t Insert = 0x2D;
constexpr int32_t Delete = 0x2E;
constexpr int32_t Help = 0x2F;
// The digit keys use their own character codes, so a digit key is Key0 + digit. For example '7' is
// Key0 + 7 = 0x37.
constexpr int32_t Key0 = 0x30; // '0' to '9' follow
// The letter keys use the upper-case character codes, so 'Z' is KeyA + 25 = 0x5A. There is no key
// for lower-case letters.
constexpr int32_t KeyA = 0x41; // 'A' to 'Z' follow
constexpr int32_t LWin = 0x5B;
constexpr int32_t RWin = 0x5C;
constexpr int32_t Apps = 0x5D;
constexpr int32_t Sleep = 0x5F;
// Numpad0 + n is the keypad digit n, for n from 0 to 9.
constexpr int32_t Numpad0 = 0x60; // to Numpad9 0x69
constexpr int32_t Multiply = 0x6A;
constexpr int32_t Add = 0x6B;
constexpr int32_t Separator = 0x6C;
constexpr int32_t Subtract = 0x6D;
constexpr int32_t Decimal = 0x6E;
constexpr int32_t Divide = 0x6F;
// F1 + n - 1 is Fn, so there are 24 function keys in this run.
constexpr int32_t F1 = 0x70; // to F24 0x87
constexpr int32_t NumLock = 0x90;
constexpr int32_t Scroll = 0x91;
// Shift, Control and Menu above are the keys without a side, and these six are their left and
// right forms.
constexpr int32_t LShift = 0xA0;
constexpr int32_t RShift = 0xA1;
constexpr int32_t LControl = 0xA2;
constexpr int32_t RControl = 0xA3;
constexpr int32_t LMenu = 0xA4;
constexpr int32_t RMenu = 0xA5;
constexpr int32_t BrowserBack = 0xA6; // to BrowserHome 0xAC
constexpr int32_t VolumeMute = 0xAD;
constexpr int32_t VolumeDown = 0xAE;
constexpr int32_t VolumeUp = 0xAF;
constexpr int32_t MediaNextTrack = 0xB0;
constexpr int32_t MediaPrevTrack = 0xB1;
constexpr int32_t MediaStop = 0xB2;
constexpr int32_t MediaPlayPause = 0xB3;
constexpr int32_t LaunchMail = 0xB4;
constexpr int32_t LaunchMediaSelect = 0xB5;
constexpr int32_t LaunchApp1 = 0xB6;
constexpr int32_t LaunchApp2 = 0xB7;
// The Oem keys carry no letters, so the trailing comments give the characters printed on them
// where the name does not.
constexpr int32_t Oem1 = 0xBA; // ;:
constexpr int32_t OemPlus = 0xBB;
constexpr int32_t OemComma = 0xBC;
constexpr int32_t OemMinus = 0xBD;
constexpr int32_t OemPeriod = 0xBE;
constexpr int32_t Oem2 = 0xBF; // /?
constexpr int32_t Oem3 = 0xC0; // `~
constexpr int32_t Oem4 = 0xDB; // [{
constexpr int32_t Oem5 = 0xDC; // backslash
constexpr int32_t Oem6 = 0xDD; // ]}
constexpr int32_t Oem7 = 0xDE; // '"
constexpr int32_t Oem102 = 0xE2;
} // namespace VirtualKey

} // namespace VX
