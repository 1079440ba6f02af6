#pragma once

#include <cstdint>
#include <limits>

#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// The application's windows as the application layer sees them. The window layer above the
// controls implements it (native windows, their root windows and renderers); the program, or a
// test, connects it to the application object before the start-up creates the main window.
// Without one the application runs its loop without windows. User-interface thread only.
class IWindowRoad
{
public:
    virtual ~IWindowRoad() = default;

    // The main window for the renderer type, sized and styled from the main control's layout,
    // with its root window registered; a failure result leaves no main window.
    virtual VXRESULT CreateMainWindow(int32_t rendererType) = 0;
    // Fills the main window's root window with the control of the descriptor name.
    virtual VXRESULT CreateMainControl(const String& name) = 0;
    virtual void ShowMainWindow() = 0;
    virtual bool HasMainWindow() = 0;
    // Marks the whole main window to be drawn at its next paint.
    virtual void InvalidateMainWindow() = 0;
    // The accepted exit: the main window is closed (its placement saved).
    virtual void CloseMainWindow() = 0;
    // Brings the main window to the front (a second instance handed its command line over).
    virtual void BringMainWindowForward() = 0;

    // Each root window's idle step, from the last window to the first; true when one has more work.
    virtual bool ProcessWindowEvents(bool sendIdle) = 0;
    // Marks every root window but the first to close, from the last.
    virtual void RequestCloseSecondaryWindows() = 0;

    // Paints the windows that have a pending update, waits up to the time-out for the first event
    // (Platform::WaitForever: until an event or a Wake), delivers every waiting event to its
    // window and paints again. The number of events delivered.
    virtual int32_t PumpEvents(uint32_t timeoutMilliseconds) = 0;
    // Any thread: the running or the next PumpEvents returns without waiting further.
    virtual void Wake() {}
    // True while a control of a window holds an idle request (any, timed or not).
    virtual bool HasIdleRequests() { return false; }
    // When the windows' controls next need an idle pass, on the application clock (seconds):
    // -infinity while one wants a pass every tick (an animation, a held button), the earliest wake
    // time of the timed requests (a caret's blink), +infinity when none needs the loop to wake.
    virtual double GetNextIdleTime()
    {
        return HasIdleRequests() ? -std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::infinity();
    }
    // The current skin's font (over the system font) becomes the controls' font, and each open
    // window's control takes the current skin again. Raises when the system font cannot be read.
    virtual void ApplySkin() {}
    // The native handle that owns message boxes: the main window's; null without one.
    virtual void* GetMessageBoxOwner() { return nullptr; }
    // True while a modal window runs its own loop (the other windows take no input then).
    virtual bool IsModalRunning() = 0;
    // The pointer (screen coordinates) and the buttons down (1 left, 2 middle, 4 right) as the
    // active window of the program last saw them, the last such window when several say so;
    // false when none is active.
    virtual bool GetActiveWindowPointer(int32_t& x, int32_t& y, int32_t& buttons) { return false; }
};

} // namespace VX
