#pragma once

#include <cstdint>

namespace VX::Platform
{

// One input or window event in the framework's own terms, made by the platform back end from
// what the window system reports. The native window hands these to its sink.
struct WindowEvent
{
    enum class Type : int32_t
    {
        Empty,
        ButtonDown, // button, clicks (2 and further even counts: a double click), x, y, modifiers
        ButtonUp,   // button, x, y, modifiers
        MouseMove,  // x, y, modifiers
        MouseLeave, // the pointer left the client area
        Wheel,      // wheelDelta (120 a notch; positive away from the user / to the right), horizontal
        KeyDown,    // virtualKey (0 when the key has none), repeat, modifiers
        KeyUp,      // virtualKey, modifiers
        Character,  // character, trailSurrogate (a character beyond U+FFFF comes whole as its two
                    // UTF-16 units, else 0), modifiers (Ctrl, Shift, Alt only)
        FocusGained,
        FocusLost,
        SizeChanged, // width, height of the client area
        Minimized,
        Moved,        // x, y of the client area on the screen
        Exposed,      // part of the window must be shown again from what was drawn
        CloseRequest, // the window manager's close button or its close key
        DisplayChanged,
        ClipboardChanged,
        Quit, // the process is asked to end (a signal, the session)
    };

    Type type = Type::Empty;
    uint32_t windowId = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t button = 0; // 1 left, 2 middle, 4 right
    int32_t clicks = 0;
    int32_t wheelDelta = 0;
    bool horizontal = false;
    int32_t virtualKey = 0;
    uint8_t repeat = 0;
    char16_t character = 0;
    char16_t trailSurrogate = 0;
    int32_t modifiers = 0;
};

// Where a native window delivers its translated events (the root-window layer implements it).
class IWindowEventSink
{
public:
    virtual ~IWindowEventSink() = default;
    virtual void OnWindowEvent(const WindowEvent& event) = 0;
};

} // namespace VX::Platform
