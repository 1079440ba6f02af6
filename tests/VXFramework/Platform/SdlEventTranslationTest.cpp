/*
 * Checks how one SDL event, with the modifier state passed alongside it, becomes zero or more
 * WindowEvents. Letter keys follow the layout's keycode, while digits and non-Latin characters
 * fall back to the key's position; keypad keys depend on Num Lock. Some key downs add a
 * control-character event. Text input is decoded from UTF-8 into UTF-16 character events, filtered
 * by modifiers, and mouse buttons, the wheel, window and quit events each map to their own event
 * type.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "VXFramework/Platform/KeyModifiers.h"
#include "VXFramework/Platform/Linux/SdlEventTranslation.h"
#include "VXFramework/Platform/VirtualKeys.h"

namespace VX::Platform
{
namespace
{

using Type = WindowEvent::Type;

// Every key event made here carries window id 7, which KeyDownAndUp expects to come through as
// windowId.
SDL_Event Key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.windowID = 7;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

// The modifier state is passed apart from the event. Text and mouse events take their modifiers
// from it, while key events use the mod field of their keysym.
std::vector<WindowEvent> Translate(const SDL_Event& e, Uint16 modState = 0)
{
    std::vector<WindowEvent> out;
    TranslateSdlEvent(e, modState, out);
    return out;
}

TEST(SdlKeys, VirtualKeyTable)
{
    struct Case
    {
        const char* what;
        SDL_Keycode sym;
        SDL_Scancode scancode;
        Uint16 mod;
        // A vk of 0 means no virtual key at all, as for AltGr.
        int32_t vk;
    } cases[] = {
        {"a on QWERTY", 'a', SDL_SCANCODE_A, 0, 'A'},
        {"AZERTY: the key at Q gives a", 'a', SDL_SCANCODE_Q, 0, 'A'},
        {"QWERTZ: the key at Y gives z", 'z', SDL_SCANCODE_Y, 0, 'Z'},
        {"AZERTY: the key at M gives a comma", ',', SDL_SCANCODE_M, 0, VirtualKey::OemComma},
        {"AZERTY digit row needs Shift, still 1", '&', SDL_SCANCODE_1, 0, '1'},
        {"Cyrillic ef falls back to position A", 0x444, SDL_SCANCODE_A, 0, 'A'},
        {"German u-umlaut at [ by position", 0xFC, SDL_SCANCODE_LEFTBRACKET, 0, VirtualKey::Oem4},
        {"keypad 7 with NumLock", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, VirtualKey::Numpad0 + 7},
        {"keypad 7 without NumLock is Home", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, VirtualKey::Home},
        {"keypad 0 without NumLock is Insert", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, VirtualKey::Insert},
        {"keypad 5 without NumLock is Clear", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, VirtualKey::Clear},
        {"keypad period with NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, VirtualKey::Decimal},
        {"keypad period without NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, VirtualKey::Delete},
        {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, VirtualKey::Return},
        {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NUM, VirtualKey::Add},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, 0, VirtualKey::F1 + 11},
        {"F13 follows F12", SDLK_F13, SDL_SCANCODE_F13, 0, VirtualKey::F1 + 12},
        {"right shift is Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, VirtualKey::Shift},
        {"AltGr has no key code", SDLK_MODE, SDL_SCANCODE_MODE, KMOD_MODE, 0},
        {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, VirtualKey::Escape},
        {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, VirtualKey::PageDown},
        {"volume up", SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0, VirtualKey::VolumeUp},
    };
    // The cases show letters following the keycode on any layout ('a' at Q gives 'A'). The digit
    // row and characters outside ASCII follow the position instead: '&' at 1 gives '1', and U+0444
    // at A gives 'A'.
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromSdl(c.sym, c.scancode, c.mod), c.vk) << c.what;
}

TEST(SdlKeys, ModifierMasks)
{
    // From these masks, 0x40 is Alt on either side, with 0x80 for left and 0x100 for right. 0x200
    // is Win, with 0x400 for left and 0x800 for right. Shift and Ctrl likewise each set one shared
    // bit plus one side bit.
    EXPECT_EQ(KeyModifiersFromSdl(KMOD_LSHIFT | KMOD_RCTRL), 0x8 | 0x10 | 0x1 | 0x4);
    EXPECT_EQ(KeyModifiersFromSdl(KMOD_LALT), 0x40 | 0x80);
    EXPECT_EQ(KeyModifiersFromSdl(KMOD_RALT), 0x40 | 0x100);
    EXPECT_EQ(KeyModifiersFromSdl(KMOD_LGUI), 0x600);
    EXPECT_EQ(KeyModifiersFromSdl(KMOD_RGUI), 0xA00);
    // AltGr is a key of the layout, not Alt; Num Lock is no modifier.
    EXPECT_EQ(KeyModifiersFromSdl(KMOD_MODE | KMOD_NUM), 0);
    // Pointer modifiers keep only the shared bits, 0x1, 0x8 and 0x40 here, and drop Win and every
    // side bit.
    EXPECT_EQ(PointerModifiersFromSdl(KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT | KMOD_LGUI), 0x1 | 0x8 | 0x40);
}

TEST(SdlKeys, KeyDownAndUp)
{
    // The SDL repeat flag is 1 here and Left Ctrl is held in the keysym, with the separate
    // modifier state left at 0.
    const auto down = Translate(Key(SDL_KEYDOWN, 'a', SDL_SCANCODE_A, KMOD_LCTRL, 1));
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0].type, Type::KeyDown);
    EXPECT_EQ(down[0].windowId, 7u);
    EXPECT_EQ(down[0].virtualKey, 'A');
    EXPECT_EQ(down[0].repeat, 1);
    EXPECT_EQ(down[0].modifiers, KeyModifiers::Ctrl | KeyModifiers::LeftCtrl);
    // Ctrl+A also makes the control character 1, which text input never carries.
    EXPECT_EQ(down[1].type, Type::Character);
    EXPECT_EQ(down[1].character, 1);
    // The character event carries only the shared Ctrl bit, without the side bit the key-down has.
    EXPECT_EQ(down[1].modifiers, KeyModifiers::Ctrl);

    const auto up = Translate(Key(SDL_KEYUP, 'a', SDL_SCANCODE_A, 0));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].type, Type::KeyUp);
    // A key-up reports a repeat of 1 even though its SDL repeat flag is 0.
    EXPECT_EQ(up[0].repeat, 1);
}

TEST(SdlKeys, ControlCharactersFromKeyDowns)
{
    struct Case
    {
        const char* what;
        SDL_Keycode sym;
        SDL_Scancode scancode;
        Uint16 mod;
        char16_t character; // 0: none
    } cases[] = {
        {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8},
        {"ctrl backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, 0x7F},
        {"tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, 9},
        {"shift tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, 9},
        {"ctrl tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LCTRL, 0},
        {"return", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13},
        {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 13},
        {"ctrl return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RCTRL, 10},
        {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27},
        {"ctrl z", 'z', SDL_SCANCODE_Z, KMOD_LCTRL, 26},
        {"ctrl z on AZERTY (key at W)", 'z', SDL_SCANCODE_W, KMOD_LCTRL, 26},
        {"ctrl [", '[', SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, 27},
        {"ctrl backslash", '\\', SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, 28},
        {"ctrl ]", ']', SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL, 29},
        {"alt backspace: a menu key", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LALT, 0},
        {"win with ctrl a", 'a', SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LGUI, 0},
        {"plain a: from text input only", 'a', SDL_SCANCODE_A, 0, 0},
    };
    for (const Case& c : cases)
    {
        const auto events = Translate(Key(SDL_KEYDOWN, c.sym, c.scancode, c.mod));
        // A case with character 0 expects only the KeyDown event. Ctrl plus a letter gives the
        // letter's place in the alphabet, 'z' giving 26, taken from the keycode, so AZERTY's key
        // at W gives 26 too.
        if (c.character)
        {
            ASSERT_EQ(events.size(), 2u) << c.what;
            EXPECT_EQ(events[1].character, c.character) << c.what;
        }
        else
            EXPECT_EQ(events.size(), 1u) << c.what;
    }
}

TEST(SdlKeys, TextInputBecomesOneEventPerCharacter)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 3;
    std::strcpy(e.text.text, "\xc3\xa4\xf0\x9f\x8e\xb5"); // a-umlaut, then a note outside the BMP
    // Left Shift in the modifier state reaches each character event as Shift.
    const auto events = Translate(e, KMOD_LSHIFT);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].character, 0xE4);
    EXPECT_EQ(events[0].trailSurrogate, 0);
    // A character beyond U+FFFF comes whole, both of its UTF-16 units in one event.
    EXPECT_EQ(events[1].character, 0xD83C);
    // 0xD83C and 0xDFB5 combine as 0x10000 + (0x3C << 10) + 0x3B5 = 0x1F3B5, one code point in one
    // event.
    EXPECT_EQ(events[1].trailSurrogate, 0xDFB5);
    EXPECT_EQ(events[0].modifiers, KeyModifiers::Shift);
    // Bytes that are no UTF-8 (a lone surrogate's encoding, a cut sequence) give nothing.
    std::strcpy(e.text.text, "\xed\xa0\x80x\xf0\x9f");
    const auto broken = Translate(e);
    // Only 'x' survives: the bad sequences are dropped, with no replacement character in their
    // place.
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].character, u'x');
    // AltGr text (the layout's third level) is delivered; Alt and Win text is not.
    std::strcpy(e.text.text, "@");
    EXPECT_EQ(Translate(e, KMOD_MODE).size(), 1u);
    EXPECT_TRUE(Translate(e, KMOD_LALT).empty());
    EXPECT_TRUE(Translate(e, KMOD_RGUI).empty());
}

TEST(SdlMouse, ButtonsWheelAndWindowEvents)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = 2;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.clicks = 2;
    e.button.x = 11;
    e.button.y = 12;
    // With Ctrl and Win held, pointer modifiers drop Win, so the button event carries Ctrl alone.
    auto events = Translate(e, KMOD_LCTRL | KMOD_LGUI);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Type::ButtonDown);
    // The right button becomes button 4 in the translated event.
    EXPECT_EQ(events[0].button, 4);
    EXPECT_EQ(events[0].clicks, 2);
    EXPECT_EQ(events[0].x, 11);
    EXPECT_EQ(events[0].modifiers, KeyModifiers::Ctrl);
    e.button.button = SDL_BUTTON_X1;
    // The X1 button produces no event at all.
    EXPECT_TRUE(Translate(e).empty());

    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.windowID = 2;
    w.wheel.preciseY = -1.0f;
    w.wheel.preciseX = 0.5f;
    w.wheel.mouseX = 30;
    w.wheel.mouseY = 40;
    events = Translate(w);
    ASSERT_EQ(events.size(), 2u);
    // One precise wheel unit is 120, so -1.0 gives -120 and 0.5 gives 60. The vertical event comes
    // first, then the horizontal one.
    EXPECT_EQ(events[0].wheelDelta, -120);
    EXPECT_FALSE(events[0].horizontal);
    EXPECT_EQ(events[1].wheelDelta, 60);
    EXPECT_TRUE(events[1].horizontal);
    EXPECT_EQ(events[0].x, 30);
    w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    // A flipped direction negates the delta, so the same -1.0 now gives 120.
    EXPECT_EQ(Translate(w)[0].wheelDelta, 120);

    struct Case
    {
        Uint8 sdl;
        Type type;
    } windowCases[] = {{SDL_WINDOWEVENT_CLOSE, Type::CloseRequest},
                       {SDL_WINDOWEVENT_SIZE_CHANGED, Type::SizeChanged},
                       {SDL_WINDOWEVENT_EXPOSED, Type::Exposed},
                       {SDL_WINDOWEVENT_FOCUS_LOST, Type::FocusLost},
                       {SDL_WINDOWEVENT_LEAVE, Type::MouseLeave}};
    for (const Case& c : windowCases)
    {
        SDL_Event we{};
        we.type = SDL_WINDOWEVENT;
        we.window.windowID = 5;
        we.window.event = c.sdl;
        // The size fields are filled in, but only the event type and window id are checked for
        // each case.
        we.window.data1 = 320;
        we.window.data2 = 200;
        events = Translate(we);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, c.type);
        EXPECT_EQ(events[0].windowId, 5u);
    }
    SDL_Event q{};
    q.type = SDL_QUIT;
    // at(0) throws on an empty result instead of reading past it.
    EXPECT_EQ(Translate(q).at(0).type, Type::Quit);
}

} // namespace
} // namespace VX::Platform
