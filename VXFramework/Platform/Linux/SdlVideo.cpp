#include "VXFramework/Platform/Linux/SdlVideo.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstring>

#include "VXFramework/Platform/MessageBox.h"

namespace VX::Platform
{

namespace
{

// Xlib's own handler ends the process on any protocol error, such as another client destroying
// one of our windows: that would end an update half-way and run the static destructors under the
// running program. A failed request is dropped instead; the window layer goes on without it.
int KeepGoingOnXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

bool EnsureSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (!HasDisplay())
        return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A double click is two presses within a few pixels, as the framework's controls expect.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Presented pixels go straight to the window (shared memory under X11). Left to itself SDL
    // puts a GL texture behind every window surface, which loads the GL driver into the process
    // (on Mesa's software driver about 85 MB and a few hundred milliseconds) for nothing: windows
    // the GL renderer draws into have their own context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The close box of the last window is that window's close request, not a second, separate quit.
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
    {
        XSetErrorHandler(&KeepGoingOnXError);
        // SDL does not report a window that another client destroyed; the event source does.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    SDL_StartTextInput();
    return true;
}

void ShutdownSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace VX::Platform
