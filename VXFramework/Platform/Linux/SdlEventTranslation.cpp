/*
 * Turns SDL key, text, mouse, wheel and window events into the framework's WindowEvent values,
 * which the event source calls TranslateSdlEvent to build one SDL event at a time. Key codes come
 * from VirtualKeyFromSdl, which tries the keypad, then the digit row, then Latin letters, then
 * named keys, then punctuation by symbol, and last the key's US position. Key-downs may add a
 * control character, and text input is decoded from UTF-8 into one Character event per code point.
 * Key events use the modifiers they carry; every other event uses the modState passed in.
 */
#include "VXFramework/Platform/Linux/SdlEventTranslation.h"

#include <cmath>

#include "VXFramework/Platform/KeyModifiers.h"
#include "VXFramework/Platform/VirtualKeys.h"

namespace VX::Platform
{

namespace
{

// Punctuation keys by the character they give on the layout.
int32_t PunctuationBySymbol(SDL_Keycode sym)
{
    // Only the unshifted US symbols are matched, so a layout that types one of them on some key
    // gives that key the same code wherever it sits.
    switch (sym)
    {
    case ';':
        return VirtualKey::Oem1;
    case '=':
        return VirtualKey::OemPlus;
    case ',':
        return VirtualKey::OemComma;
    case '-':
        return VirtualKey::OemMinus;
    case '.':
        return VirtualKey::OemPeriod;
    case '/':
        return VirtualKey::Oem2;
    case '`':
        return VirtualKey::Oem3;
    case '[':
        return VirtualKey::Oem4;
    case '\\':
        return VirtualKey::Oem5;
    case ']':
        return VirtualKey::Oem6;
    case '\'':
        return VirtualKey::Oem7;
    default:
        return 0;
    }
}

// Keys by their place on a US keyboard, for layouts whose keys give other characters.
int32_t ByPosition(SDL_Scancode scancode)
{
    // SDL's letter scancodes run A..Z in order, so for example SDL_SCANCODE_Q gives KeyA + 16.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return VirtualKey::KeyA + (scancode - SDL_SCANCODE_A);
    switch (scancode)
    {
    case SDL_SCANCODE_SEMICOLON:
        return VirtualKey::Oem1;
    case SDL_SCANCODE_EQUALS:
        return VirtualKey::OemPlus;
    case SDL_SCANCODE_COMMA:
        return VirtualKey::OemComma;
    case SDL_SCANCODE_MINUS:
        return VirtualKey::OemMinus;
    case SDL_SCANCODE_PERIOD:
        return VirtualKey::OemPeriod;
    case SDL_SCANCODE_SLASH:
        return VirtualKey::Oem2;
    case SDL_SCANCODE_GRAVE:
        return VirtualKey::Oem3;
    case SDL_SCANCODE_LEFTBRACKET:
        return VirtualKey::Oem4;
    case SDL_SCANCODE_BACKSLASH:
        return VirtualKey::Oem5;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VirtualKey::Oem6;
    case SDL_SCANCODE_APOSTROPHE:
        return VirtualKey::Oem7;
    // Oem102 is reached only by position, as PunctuationBySymbol has no symbol for it.
    case SDL_SCANCODE_NONUSBACKSLASH:
        return VirtualKey::Oem102;
    default:
        return 0;
    }
}

// The keypad's digit keys: numbers with Num Lock, the navigation keys printed below them without.
int32_t Keypad(SDL_Scancode scancode, bool numLock)
{
    // Indexed by the digit: 0 Insert, 1 End, 2 Down, 3 PageDown, 4 Left, 5 Clear, 6 Right, 7 Home,
    // 8 Up, 9 PageUp.
    static const int32_t navigation[10] = {
        VirtualKey::Insert, VirtualKey::End,   VirtualKey::Down, VirtualKey::PageDown, VirtualKey::Left,
        VirtualKey::Clear,  VirtualKey::Right, VirtualKey::Home, VirtualKey::Up,       VirtualKey::PageUp};
    // Precondition: scancode is KP_1..KP_0 or KP_PERIOD, which VirtualKeyFromSdl checks before
    // calling.
    if (scancode == SDL_SCANCODE_KP_PERIOD)
        return numLock ? VirtualKey::Decimal : VirtualKey::Delete;
    // SDL numbers the keypad 1..9 then 0.
    const int digit = scancode == SDL_SCANCODE_KP_0 ? 0 : 1 + (scancode - SDL_SCANCODE_KP_1);
    return numLock ? VirtualKey::Numpad0 + digit : navigation[digit];
}

int32_t SpecialKey(SDL_Keycode sym)
{
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return VirtualKey::F1 + (sym - SDLK_F1);
    // F13..F24 continue the codes after F12: F13 gives F1 + 12, F24 gives F1 + 23.
    if (sym >= SDLK_F13 && sym <= SDLK_F24)
        return VirtualKey::F1 + 12 + (sym - SDLK_F13);
    switch (sym)
    {
    case SDLK_BACKSPACE:
        return VirtualKey::Back;
    case SDLK_TAB:
        return VirtualKey::Tab;
    case SDLK_CLEAR:
        return VirtualKey::Clear;
    // Both Enter keys give Return; the side of Shift, Ctrl and Alt is dropped here too, and is
    // kept only in the modifier mask.
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return VirtualKey::Return;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VirtualKey::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VirtualKey::Control;
    case SDLK_LALT:
    case SDLK_RALT:
        return VirtualKey::Menu;
    case SDLK_PAUSE:
        return VirtualKey::Pause;
    case SDLK_CAPSLOCK:
        return VirtualKey::Capital;
    case SDLK_ESCAPE:
        return VirtualKey::Escape;
    case SDLK_SPACE:
        return VirtualKey::Space;
    case SDLK_PAGEUP:
        return VirtualKey::PageUp;
    case SDLK_PAGEDOWN:
        return VirtualKey::PageDown;
    case SDLK_END:
        return VirtualKey::End;
    case SDLK_HOME:
        return VirtualKey::Home;
    case SDLK_LEFT:
        return VirtualKey::Left;
    case SDLK_UP:
        return VirtualKey::Up;
    case SDLK_RIGHT:
        return VirtualKey::Right;
    case SDLK_DOWN:
        return VirtualKey::Down;
    case SDLK_SELECT:
        return VirtualKey::Select;
    case SDLK_EXECUTE:
        return VirtualKey::Execute;
    case SDLK_PRINTSCREEN:
        return VirtualKey::Snapshot;
    case SDLK_INSERT:
        return VirtualKey::Insert;
    case SDLK_DELETE:
        return VirtualKey::Delete;
    case SDLK_HELP:
        return VirtualKey::Help;
    case SDLK_LGUI:
        return VirtualKey::LWin;
    case SDLK_RGUI:
        return VirtualKey::RWin;
    case SDLK_APPLICATION:
        return VirtualKey::Apps;
    case SDLK_SLEEP:
        return VirtualKey::Sleep;
    case SDLK_KP_MULTIPLY:
        return VirtualKey::Multiply;
    case SDLK_KP_PLUS:
        return VirtualKey::Add;
    case SDLK_KP_COMMA:
        return VirtualKey::Separator;
    case SDLK_KP_MINUS:
        return VirtualKey::Subtract;
    case SDLK_KP_DIVIDE:
        return VirtualKey::Divide;
    case SDLK_NUMLOCKCLEAR:
        return VirtualKey::NumLock;
    case SDLK_SCROLLLOCK:
        return VirtualKey::Scroll;
    // The browser keys are taken as a run of codes from BrowserBack: Forward +1 through Home +6.
    case SDLK_AC_BACK:
        return VirtualKey::BrowserBack;
    case SDLK_AC_FORWARD:
        return VirtualKey::BrowserBack + 1;
    case SDLK_AC_REFRESH:
        return VirtualKey::BrowserBack + 2;
    case SDLK_AC_STOP:
        return VirtualKey::BrowserBack + 3;
    case SDLK_AC_SEARCH:
        return VirtualKey::BrowserBack + 4;
    case SDLK_AC_BOOKMARKS:
        return VirtualKey::BrowserBack + 5;
    case SDLK_AC_HOME:
        return VirtualKey::BrowserBack + 6;
    case SDLK_AUDIOMUTE:
        return VirtualKey::VolumeMute;
    case SDLK_VOLUMEDOWN:
        return VirtualKey::VolumeDown;
    case SDLK_VOLUMEUP:
        return VirtualKey::VolumeUp;
    case SDLK_AUDIONEXT:
        return VirtualKey::MediaNextTrack;
    case SDLK_AUDIOPREV:
        return VirtualKey::MediaPrevTrack;
    case SDLK_AUDIOSTOP:
        return VirtualKey::MediaStop;
    case SDLK_AUDIOPLAY:
        return VirtualKey::MediaPlayPause;
    case SDLK_MAIL:
        return VirtualKey::LaunchMail;
    case SDLK_MEDIASELECT:
        return VirtualKey::LaunchMediaSelect;
    case SDLK_COMPUTER:
        return VirtualKey::LaunchApp1;
    case SDLK_CALCULATOR:
        return VirtualKey::LaunchApp2;
    default:
        return 0;
    }
}

// Left, middle and right map to 1, 2 and 4; any other button gives 0, and TranslateSdlEvent drops
// its events.
int32_t MouseButton(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_RIGHT:
        return 4;
    default:
        return 0;
    }
}

// Decodes the NUL-terminated UTF-8 text one code point at a time and appends a Character event for
// each, all with the same window and modifiers.
void AppendUtf8AsUnits(const char* text, int32_t modifiers, uint32_t windowId, std::vector<WindowEvent>& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        uint32_t cp = 0;
        int extra = 0;
        if (*p < 0x80)
            cp = *p;
        else if ((*p & 0xE0) == 0xC0)
            cp = *p & 0x1F, extra = 1;
        else if ((*p & 0xF0) == 0xE0)
            cp = *p & 0x0F, extra = 2;
        else if ((*p & 0xF8) == 0xF0)
            cp = *p & 0x07, extra = 3;
        else
        {
            // A byte that cannot start a sequence, such as a stray continuation byte, is skipped
            // alone.
            ++p;
            continue;
        }
        ++p;
        bool bad = false;
        for (int i = 0; i < extra; ++i, ++p)
        {
            // On a bad continuation byte p is not moved past it, so it is read again as a lead
            // byte; a NUL here also stops the sequence, so the outer loop ends on it.
            if ((*p & 0xC0) != 0x80)
            {
                bad = true;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
        }
        // Surrogate code points and values above U+10FFFF give no event.
        if (bad || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            continue;
        WindowEvent e;
        e.type = WindowEvent::Type::Character;
        e.windowId = windowId;
        e.modifiers = modifiers;
        if (cp >= 0x10000)
        {
            // One event with both UTF-16 units, so that nothing takes half a character.
            cp -= 0x10000;
            // For example U+1F600: 0x1F600 - 0x10000 = 0xF600, whose high ten bits 0x3D give
            // 0xD83D and low ten bits 0x200 give 0xDE00.
            e.character = char16_t(0xD800 + (cp >> 10));
            e.trailSurrogate = char16_t(0xDC00 + (cp & 0x3FF));
        }
        else
            e.character = char16_t(cp);
        out.push_back(e);
    }
}

} // namespace

int32_t VirtualKeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod)
{
    // The keypad is tested first, by scancode, because its symbols depend on Num Lock and would
    // otherwise match the digit or navigation cases.
    if ((scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) ||
        scancode == SDL_SCANCODE_KP_PERIOD)
        return Keypad(scancode, (mod & KMOD_NUM) != 0);
    // The digit row is positional: on layouts where the digits need Shift the keys still are 0-9.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return VirtualKey::Key0 + 1 + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return VirtualKey::Key0;
    // Letters go by the layout's symbol, so on a layout with A where US has Q that key gives KeyA.
    if (sym >= 'a' && sym <= 'z')
        return VirtualKey::KeyA + (sym - 'a');
    // Keys without a character have the scancode bit set in sym; control symbols below 0x20
    // (Backspace 0x08, Tab, Return, Escape), Space and Delete 0x7F are also named keys. SpecialKey
    // returns 0 for the rest.
    if (sym & SDLK_SCANCODE_MASK || sym < 0x20 || sym == ' ' || sym == 0x7F)
        return SpecialKey(sym);
    if (const int32_t punctuation = PunctuationBySymbol(sym))
        return punctuation;
    // Other characters (a non-Latin letter, a layout's own punctuation): the key's place.
    return ByPosition(scancode);
}

int32_t KeyModifiersFromSdl(uint16_t mod)
{
    int32_t mask = 0;
    // Side bits are added only when the combined bit is set; the Win keys set Win together with
    // their own side.
    if (mod & KMOD_SHIFT)
    {
        mask |= KeyModifiers::Shift;
        if (mod & KMOD_LSHIFT)
            mask |= KeyModifiers::LeftShift;
        if (mod & KMOD_RSHIFT)
            mask |= KeyModifiers::RightShift;
    }
    if (mod & KMOD_CTRL)
    {
        mask |= KeyModifiers::Ctrl;
        if (mod & KMOD_LCTRL)
            mask |= KeyModifiers::LeftCtrl;
        if (mod & KMOD_RCTRL)
            mask |= KeyModifiers::RightCtrl;
    }
    if (mod & KMOD_LGUI)
        mask |= KeyModifiers::Win | KeyModifiers::LeftWin;
    if (mod & KMOD_RGUI)
        mask |= KeyModifiers::Win | KeyModifiers::RightWin;
    // AltGr comes as KMOD_MODE and is a key of the layout, not Alt.
    if (mod & KMOD_ALT)
    {
        mask |= KeyModifiers::Alt;
        if (mod & KMOD_LALT)
            mask |= KeyModifiers::LeftAlt;
        if (mod & KMOD_RALT)
            mask |= KeyModifiers::RightAlt;
    }
    return mask;
}

// No Win bit and no sides, unlike KeyModifiersFromSdl.
int32_t PointerModifiersFromSdl(uint16_t mod)
{
    int32_t mask = 0;
    if (mod & KMOD_CTRL)
        mask |= KeyModifiers::Ctrl;
    if (mod & KMOD_SHIFT)
        mask |= KeyModifiers::Shift;
    if (mod & KMOD_ALT)
        mask |= KeyModifiers::Alt;
    return mask;
}

char16_t ControlCharacterFromKey(int32_t virtualKey, uint16_t mod)
{
    // With Alt the window system makes no character the framework delivers; with a Win key none.
    if (mod & (KMOD_ALT | KMOD_GUI))
        return 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    switch (virtualKey)
    {
    case VirtualKey::Back:
        // Ctrl+Backspace gives DEL 0x7F, Ctrl+Return gives LF 0x0A, Ctrl+Tab gives nothing, and
        // Escape gives 0x1B with or without Ctrl.
        return ctrl ? 0x7F : 0x08;
    case VirtualKey::Tab:
        return ctrl ? 0 : 0x09;
    case VirtualKey::Return:
        return ctrl ? 0x0A : 0x0D;
    case VirtualKey::Escape:
        return 0x1B;
    default:
        break;
    }
    // Without Ctrl the remaining keys' characters come from the text events instead.
    if (!ctrl)
        return 0;
    if (virtualKey >= VirtualKey::KeyA && virtualKey <= VirtualKey::KeyA + 25)
        return char16_t(1 + virtualKey - VirtualKey::KeyA);
    switch (virtualKey)
    {
    // Ctrl with the bracket and backslash keys (by their US codes) gives 0x1B, 0x1C and 0x1D.
    case VirtualKey::Oem4:
        return 0x1B;
    case VirtualKey::Oem5:
        return 0x1C;
    case VirtualKey::Oem6:
        return 0x1D;
    default:
        return 0;
    }
}

void TranslateSdlEvent(const SDL_Event& event, uint16_t modState, std::vector<WindowEvent>& out)
{
    // Fields no case sets keep the WindowEvent defaults.
    WindowEvent e;
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const SDL_Keysym& key = event.key.keysym;
        const bool down = event.type == SDL_KEYDOWN;
        e.type = down ? WindowEvent::Type::KeyDown : WindowEvent::Type::KeyUp;
        e.windowId = event.key.windowID;
        // Key events take the modifiers they carry, not modState, so the key code and the mask
        // match the moment the key changed.
        e.virtualKey = VirtualKeyFromSdl(key.sym, key.scancode, key.mod);
        e.modifiers = KeyModifiersFromSdl(key.mod);
        // A key-up always has repeat 1; a key-down has 1 only when SDL marks it as an auto-repeat.
        e.repeat = down ? (event.key.repeat ? 1 : 0) : 1;
        out.push_back(e);
        // The control character is appended after its KeyDown, so sinks see the key before the
        // character; auto-repeats make one each time too.
        if (down)
        {
            if (const char16_t c = ControlCharacterFromKey(e.virtualKey, key.mod))
            {
                WindowEvent ch;
                ch.type = WindowEvent::Type::Character;
                ch.windowId = e.windowId;
                ch.character = c;
                // The character carries only Ctrl, Shift and Alt, the same mask text input uses.
                ch.modifiers = PointerModifiersFromSdl(key.mod);
                out.push_back(ch);
            }
        }
        return;
    }
    case SDL_TEXTINPUT:
        // With Alt (not AltGr) held the text is a menu key, and a Win key takes it too.
        if (modState & (KMOD_ALT | KMOD_GUI))
            return;
        AppendUtf8AsUnits(event.text.text, PointerModifiersFromSdl(modState), event.text.windowID, out);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.button = MouseButton(event.button.button);
        // Buttons other than the three, and mouse events SDL makes from touch, give no event.
        if (!e.button || event.button.which == SDL_TOUCH_MOUSEID)
            return;
        e.type =
            event.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Type::ButtonDown : WindowEvent::Type::ButtonUp;
        e.windowId = event.button.windowID;
        // SDL's click count, for example 2 for the second press of a double click.
        e.clicks = event.button.clicks;
        e.x = event.button.x;
        e.y = event.button.y;
        e.modifiers = PointerModifiersFromSdl(modState);
        out.push_back(e);
        return;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            return;
        e.type = WindowEvent::Type::MouseMove;
        e.windowId = event.motion.windowID;
        e.x = event.motion.x;
        e.y = event.motion.y;
        e.modifiers = PointerModifiersFromSdl(modState);
        out.push_back(e);
        return;
    case SDL_MOUSEWHEEL:
    {
        // A flipped wheel direction is undone, so positive deltas always mean the same way.
        const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        e.type = WindowEvent::Type::Wheel;
        e.windowId = event.wheel.windowID;
        e.x = event.wheel.mouseX;
        e.y = event.wheel.mouseY;
        e.modifiers = PointerModifiersFromSdl(modState);
        // One notch of 1.0 gives 120 and 0.5 gives 60; values under about 0.0042 round to 0 and
        // give no event on that axis.
        const int32_t vertical = int32_t(std::lround(event.wheel.preciseY * 120.0f * sign));
        const int32_t horizontal = int32_t(std::lround(event.wheel.preciseX * 120.0f * sign));
        if (vertical)
        {
            e.wheelDelta = vertical;
            out.push_back(e);
        }
        // The horizontal event reuses e with the new delta and the flag set, after the vertical
        // one when both occur.
        if (horizontal)
        {
            e.wheelDelta = horizontal;
            e.horizontal = true;
            out.push_back(e);
        }
        return;
    }
    case SDL_WINDOWEVENT:
        e.windowId = event.window.windowID;
        // Window events not listed here give no WindowEvent.
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            e.type = WindowEvent::Type::FocusGained;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            e.type = WindowEvent::Type::FocusLost;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            e.type = WindowEvent::Type::SizeChanged;
            // data1 and data2 hold the new width and height here, and the new position for MOVED.
            e.width = event.window.data1;
            e.height = event.window.data2;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            e.type = WindowEvent::Type::Minimized;
            break;
        case SDL_WINDOWEVENT_MOVED:
            e.type = WindowEvent::Type::Moved;
            e.x = event.window.data1;
            e.y = event.window.data2;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            e.type = WindowEvent::Type::Exposed;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            e.type = WindowEvent::Type::CloseRequest;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            e.type = WindowEvent::Type::MouseLeave;
            break;
        default:
            return;
        }
        out.push_back(e);
        return;
    case SDL_QUIT:
        // Quit, clipboard and display events set no windowId of their own.
        e.type = WindowEvent::Type::Quit;
        out.push_back(e);
        return;
    case SDL_CLIPBOARDUPDATE:
        e.type = WindowEvent::Type::ClipboardChanged;
        out.push_back(e);
        return;
    case SDL_DISPLAYEVENT:
        e.type = WindowEvent::Type::DisplayChanged;
        out.push_back(e);
        return;
    default:
        return;
    }
}

} // namespace VX::Platform
