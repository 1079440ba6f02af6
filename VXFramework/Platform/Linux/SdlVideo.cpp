#include "VXFramework/Platform/Linux/SdlVideo.h"
#include "VXFramework/Platform/Signals.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "VXFramework/Platform/Display.h"
#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"
#include "VXFramework/Platform/Linux/SdlNativeWindow.h"
#include "VXFramework/Platform/MessageBox.h"

namespace VX::Platform
{

namespace
{

// What starting the window system takes at its peak (about 2 MB under X11), with room to spare.
constexpr size_t VideoStartRoom = 4u * 1024 * 1024;

std::atomic<DisplayLostHandler> g_displayLost{nullptr};
std::atomic<bool> g_lost{false};
std::atomic<bool> g_lostForMemory{false};
// The window system was not started for lack of memory. UI thread only.
bool g_shortOfMemoryAtStart = false;
std::atomic<bool> g_windowDestroyed{false};

// Xlib's own handler ends the process on any protocol error, such as another client destroying
// one of our windows: that would end an update half-way and run the static destructors under the
// running program. A failed request is dropped instead; the window layer goes on without it.
int KeepGoingOnXError(Display*, XErrorEvent*)
{
    return 0;
}

// The connection is gone (the server ended, or our connection was killed). Xlib cannot go on, and
// its default handler would call exit() under the running worker, so this never returns.
int OnConnectionLost(Display*)
{
    // Xlib hands over with the reason of the read or write that failed.
    const bool memory = errno == ENOMEM;
    if (g_lost.exchange(true))
    {
        // Another thread got here first and is ending the process.
        for (;;)
            pause();
    }
    g_lostForMemory = memory;
    if (const DisplayLostHandler handler = g_displayLost.load())
        handler();
    static const char text[] = "the connection to the display was lost\n";
    (void)!write(STDERR_FILENO, text, sizeof(text) - 1);
    RunEndingCleanup();
    _exit(ExitCodeDisplayLost);
}

// A window that another client destroyed is remembered, so the program can end once it may.
int WatchDestroyedWindows(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT)
        return 0;
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify &&
        SdlNativeWindow::FromX11Window(message->msg.x11.event.xdestroywindow.window))
        g_windowDestroyed = true;
    return 0;
}

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

std::string GetDisplayName()
{
    if (Set("WAYLAND_DISPLAY"))
        return std::getenv("WAYLAND_DISPLAY");
    return Set("DISPLAY") ? std::getenv("DISPLAY") : std::string();
}

void SetDisplayLostHandler(DisplayLostHandler handler)
{
    g_displayLost = handler;
}

bool WasDisplayLostForLackOfMemory()
{
    return g_lostForMemory.load();
}

bool TakeWindowDestroyedByOthers()
{
    return g_windowDestroyed.exchange(false);
}

bool OpenDisplay(std::string& problem, bool* startupFailed)
{
    if (startupFailed)
        *startupFailed = false;
    if (EnsureSdlVideo())
        return true;
    const std::string name = GetDisplayName();
    problem = name.empty() ? "cannot open display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
                           : "cannot open display " + name;
    if (name.empty())
        return false;
    // Starting SDL's video loads the window's libraries first: one that could not be loaded (for
    // lack of memory above all) is the program's failure, not the display's. So is SDL's own
    // start-up when memory ran out (or too little was left to start it), whatever SDL made of it.
    if (g_shortOfMemoryAtStart)
        problem = "no window can open: memory ran out";
    else if (!AreLazyLibrariesLoaded(FwLazyGroupWindow))
    {
        // The loader's reason, which says when memory ran out.
        const std::string failure = GetLastLazyLoadFailure();
        problem = "no window can open: " +
                  (failure.empty() ? std::string("a library the window needs cannot be loaded") : failure);
    }
    else if (IsShortOfMemory())
    {
        const char* error = SDL_GetError();
        problem = std::string("no window can open: memory ran out") +
                  (error && *error ? std::string(" (") + error + ")" : std::string());
    }
    else
        return false;
    if (startupFailed)
        *startupFailed = true;
    return false;
}

bool EnsureSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (!HasDisplay())
        return false;
    // Only a display a user can see: left to itself SDL falls back to its offscreen driver when
    // the display cannot be opened, and the program would run (and update) invisibly.
    const bool driverNamed = Set("SDL_VIDEODRIVER");
    if (!driverNamed)
    {
        std::string drivers;
        if (Set("DISPLAY"))
            drivers = "x11";
        if (Set("WAYLAND_DISPLAY"))
            drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A double click is two presses within a few pixels, as the framework's controls expect.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    // A press read within 10 ms of the window taking the focus is kept: left to itself SDL drops it,
    // and a busy program that reads both at once would not answer the user's first click.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Presented pixels go straight to the window (shared memory under X11). Left to itself SDL
    // puts a GL texture behind every window surface, which loads the GL driver into the process
    // (on Mesa's software driver about 85 MB and a few hundred milliseconds) for nothing: windows
    // the GL renderer draws into have their own context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The close box of the last window is that window's close request, not a second, separate quit.
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    // The framework shows no text being composed: the input method shows it in its own window.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // The window's libraries first (SDL's start would load them): what is left then is what the
    // start itself has. Xlib does not survive an allocation that fails while SDL starts it (it
    // aborts, or crashes): short of the room that takes, the window does not open and the start-up
    // says why.
    std::string error;
    const bool libraries = LoadLazyLibraries(FwLazyGroupWindow, error);
    if (libraries && IsShortOfMemory(VideoStartRoom))
    {
        g_shortOfMemoryAtStart = true;
        return false;
    }
    // Xlib's own answer to a connection it cannot read (memory short while SDL starts, say) is
    // exit(), which tears the program's objects down under it: ours is in place first.
    if (libraries && Set("DISPLAY"))
        XSetIOErrorHandler(&OnConnectionLost);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    if (!driverNamed && !x11 && !(driver && std::strcmp(driver, "wayland") == 0))
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (x11)
    {
        XSetErrorHandler(&KeepGoingOnXError);
        XSetIOErrorHandler(&OnConnectionLost);
        // SDL does not report a window that another client destroyed; the event source does.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_AddEventWatch(&WatchDestroyedWindows, nullptr);
    }
    // Drags stay within the program: windows do not take files or text dropped from other programs
    // (nor would anything free the names SDL queues for them). Set before any window is made, so
    // none announces itself as a drop target.
    for (const SDL_EventType dropped : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE})
        SDL_EventState(dropped, SDL_DISABLE);
    // SDL starts with text input on; it is turned on only while a text entry has the focus, so
    // that an input method takes no keys meant for buttons and shortcuts.
    SDL_StopTextInput();
    return true;
}

void ShutdownSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        SDL_DelEventWatch(&WatchDestroyedWindows, nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

} // namespace VX::Platform
