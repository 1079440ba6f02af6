#pragma once

#include <SDL.h>
#include <cstdint>
#include <vector>

#include "VXFramework/Platform/WindowEvent.h"

namespace VX::Platform
{

// The virtual-key code of an SDL key: letters by the layout's letter (by position on layouts
// without Latin letters), the digit row by position, the keypad by the Num Lock state in mod.
// 0 for a key without code.
int32_t VirtualKeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod);

// The modifier mask of a key event: the modifiers with their sides. AltGr is no Alt.
int32_t KeyModifiersFromSdl(uint16_t mod);
// The mask of mouse events and characters: Ctrl, Shift and Alt only.
int32_t PointerModifiersFromSdl(uint16_t mod);

// The control character a key-down makes (Backspace, Tab, Return, Escape, Ctrl with a letter or
// a bracket...), which the window system's text events never carry; 0 for none.
char16_t ControlCharacterFromKey(int32_t virtualKey, uint16_t mod);

// Appends the framework's events for one SDL event. modState is the keyboard's modifier state when
// the event is taken (text events carry none of their own).
void TranslateSdlEvent(const SDL_Event& event, uint16_t modState, std::vector<WindowEvent>& out);

} // namespace VX::Platform
