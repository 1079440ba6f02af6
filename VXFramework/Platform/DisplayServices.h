#pragma once

#include "VXFramework/Platform/PixelImage.h"
#include <cstdint>

namespace VX::Platform
{

// A cursor of the window system: an opaque handle that stays valid for the life of the process.
// Equal handles are the same cursor.
using CursorHandle = const void*;

// The system cursors the framework's cursor names map to.
enum class SystemCursor : int32_t
{
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeAll,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    No,
    Hand,
    AppStarting,
    Help,
};

struct ScreenRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What the window system says about the screen, the pointer and the keyboard, and the one cursor
// shared by all windows of the process. User-interface thread only.
class IDisplayServices
{
public:
    virtual ~IDisplayServices() = default;

    // The part of the screen not taken by panels; false when it can't be said.
    virtual bool GetWorkArea(ScreenRect& area) = 0;
    // The pointer on the screen; false when it can't be said.
    virtual bool GetCursorPos(int32_t& x, int32_t& y) = 0;
    virtual bool SetCursorPos(int32_t x, int32_t y) = 0;
    // The display counter: showing adds one, hiding takes one; the pointer shows while it is >= 0.
    virtual int32_t ShowCursor(bool show) = 0;
    // The same handle for the same cursor on every call; null when it can't be made.
    virtual CursorHandle GetSystemCursor(SystemCursor cursor) = 0;
    // A cursor made from a picture with its hot spot, kept as long as the services; null when it
    // can't be made.
    virtual CursorHandle CreateImageCursor(const PixelImage& image, int32_t hotX, int32_t hotY)
    {
        return nullptr;
    }
    // Makes the cursor the current one (null: the window system's default cursor again); the
    // previous current cursor (null at first).
    virtual CursorHandle SetCursor(CursorHandle cursor) = 0;
    virtual CursorHandle GetCurrentCursor() = 0;
    // The state of a key or mouse button by virtual-key code: down, and toggled (Caps Lock,
    // Num Lock, Scroll Lock).
    virtual void GetKeyState(int32_t virtualKey, bool& down, bool& toggled) = 0;
};

// The window system's services (starts the video system on first use); null without a display.
IDisplayServices* GetDisplayServices();

} // namespace VX::Platform
