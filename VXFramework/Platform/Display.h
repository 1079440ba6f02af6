#pragma once

#include <string>

namespace VX::Platform
{

// The exit code of a process whose connection to the display was lost (the X server ended, or
// another client killed the connection).
constexpr int ExitCodeDisplayLost = 15;

// The display the program's windows would go to: $WAYLAND_DISPLAY when set, else $DISPLAY; empty
// when neither is set.
std::string GetDisplayName();

// Starts the window system for the program's windows, on the user-interface thread. Only a real
// display will do (X11 or Wayland; an offscreen or dummy video driver only when SDL_VIDEODRIVER
// names it): false, with the reason, when none can be opened. startupFailed (when given) tells
// whether what failed was not the display but the program: a library the windows need could not be
// loaded, or memory ran out; the reason then says which.
bool OpenDisplay(std::string& problem, bool* startupFailed = nullptr);

// Called once, on the thread that found it, when the connection to the display is gone for good.
// The handler must not return and must touch no window: the window system's library cannot go on
// after it, and its own handler would end the process under a running worker. Without a handler
// (or if it returns) the process ends at once with ExitCodeDisplayLost, running no exit handlers.
using DisplayLostHandler = void (*)();
void SetDisplayLostHandler(DisplayLostHandler handler);

// Whether the connection was given up because memory ran out (the window system's library could
// not read from it for lack of memory), not because the display went away.
bool WasDisplayLostForLackOfMemory();

// True (once) after another program destroyed one of our windows; the event pump finds it.
bool TakeWindowDestroyedByOthers();

} // namespace VX::Platform
