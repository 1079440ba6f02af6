/*
 * Wraps an SDL window as the framework's native window, and keeps a registry of the live objects
 * by SDL window id so that events can be routed to them. The constructor adds each object to that
 * registry, and the destructor removes it before the SDL window is destroyed. A window is shown
 * one of two ways: a window without OpenGL takes ARGB pictures that Present copies into SDL's
 * window surface, and an OpenGL window draws through a context from CreateGLContext or
 * ShareGLContext. Under X11 the frame's buttons and the allowed actions are set as
 * _MOTIF_WM_HINTS. SDL's text input is a single switch for the whole program, so it follows
 * whichever window has the focus.
 */
#include "VXFramework/Platform/Linux/SdlNativeWindow.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "VXFramework/Platform/Linux/SdlGLContext.h"
#include "VXFramework/Platform/Linux/SdlVideo.h"

namespace VX::Platform
{

namespace
{

// The live windows by id, for the event source's routing. User-interface thread only.
std::unordered_map<uint32_t, SdlNativeWindow*>& Windows()
{
    // Built on first use, so the registry exists before any window registers itself.
    static std::unordered_map<uint32_t, SdlNativeWindow*> windows;
    return windows;
}

} // namespace

std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowOptions& options)
{
    return SdlNativeWindow::Create(options);
}

std::unique_ptr<SdlNativeWindow> SdlNativeWindow::Create(const NativeWindowOptions& options)
{
    if (!EnsureSdlVideo())
        return nullptr;
    // The window is created hidden, so the frame hints below are in place before it is first
    // shown.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (options.borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    if (options.skipTaskbar)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (options.openGL)
    {
        // The pixel format is chosen when the window is made.
        SdlGLContext::SetWindowAttributes();
        flags |= SDL_WINDOW_OPENGL;
    }
    // A negative coordinate centres the window: x = -1 becomes SDL_WINDOWPOS_CENTERED.
    const int x = options.x < 0 ? int(SDL_WINDOWPOS_CENTERED) : options.x;
    const int y = options.y < 0 ? int(SDL_WINDOWPOS_CENTERED) : options.y;
    // A zero or negative size becomes 1.
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), x, y, std::max(1, options.width),
                                          std::max(1, options.height), flags);
    if (!window)
        return nullptr;
    std::unique_ptr<SdlNativeWindow> result(new SdlNativeWindow(window));
    // This flag decides whether Present and PresentAgain work, or whether a GL context is made
    // instead.
    result->m_openGL = options.openGL;
    // A borderless window has no frame; SDL's own hints say so.
    if (!options.borderless)
        result->SetFrameHints(FrameHintsFor(options));
    if (options.visible)
        result->Show(ShowCommand::Show);
    return result;
}

SdlNativeWindow* SdlNativeWindow::FromId(uint32_t id)
{
    const auto found = Windows().find(id);
    return found == Windows().end() ? nullptr : found->second;
}

SdlNativeWindow* SdlNativeWindow::FromX11Window(unsigned long x11Window)
{
    // This is a linear scan that asks SDL for each window's X11 id on every call; an id of 0
    // matches nothing.
    for (const auto& [id, window] : Windows())
    {
        if (x11Window != 0 && window->GetX11WindowId() == x11Window)
            return window;
    }
    return nullptr;
}

SdlNativeWindow::SdlNativeWindow(SDL_Window* window) : m_window(window), m_id(SDL_GetWindowID(window))
{
    Windows()[m_id] = this;
}

SdlNativeWindow::~SdlNativeWindow()
{
    // The object leaves the registry first, so event routing never finds a window that is being
    // destroyed.
    Windows().erase(m_id);
    SDL_DestroyWindow(m_window);
}

bool SdlNativeWindow::SetTitle(const std::string& utf8)
{
    SDL_SetWindowTitle(m_window, utf8.c_str());
    return true;
}

void SdlNativeWindow::GetClientSize(int32_t& width, int32_t& height) const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    width = w;
    height = h;
}

void SdlNativeWindow::GetClientOrigin(int32_t& x, int32_t& y) const
{
    int px = 0, py = 0;
    SDL_GetWindowPosition(m_window, &px, &py);
    x = px;
    y = py;
}

void SdlNativeWindow::SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SDL_SetWindowPosition(m_window, x, y);
    SDL_SetWindowSize(m_window, std::max(1, width), std::max(1, height));
}

void SdlNativeWindow::SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
    // The minimum is at least 1 by 1. The maximum is set only when both values are positive, so
    // (0, 0, 0, 0) sets a minimum of 1 by 1 and leaves the maximum as it was.
    SDL_SetWindowMinimumSize(m_window, std::max(1, minWidth), std::max(1, minHeight));
    if (maxWidth > 0 && maxHeight > 0)
        SDL_SetWindowMaximumSize(m_window, maxWidth, maxHeight);
}

bool SdlNativeWindow::Show(ShowCommand command)
{
    // The caller gets back the visibility from before the command.
    const bool wasVisible = IsVisible();
    switch (command)
    {
    case ShowCommand::Hide:
        SDL_HideWindow(m_window);
        break;
    case ShowCommand::Show:
        SDL_ShowWindow(m_window);
        // Show raises the window, while ShowNoActivate only maps it.
        SDL_RaiseWindow(m_window);
        break;
    case ShowCommand::ShowNoActivate:
        SDL_ShowWindow(m_window);
        break;
    case ShowCommand::Minimize:
        SDL_MinimizeWindow(m_window);
        break;
    case ShowCommand::Maximize:
        // A hidden window is shown first, then maximised.
        SDL_ShowWindow(m_window);
        SDL_MaximizeWindow(m_window);
        break;
    case ShowCommand::Restore:
        SDL_ShowWindow(m_window);
        SDL_RestoreWindow(m_window);
        break;
    }
    return wasVisible;
}

bool SdlNativeWindow::IsVisible() const
{
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) != 0;
}

bool SdlNativeWindow::Raise()
{
    SDL_RaiseWindow(m_window);
    return true;
}

bool SdlNativeWindow::SetInputFocus()
{
    SDL_RaiseWindow(m_window);
    return SDL_SetWindowInputFocus(m_window) == 0;
}

void SdlNativeWindow::SetTextInput(bool on)
{
    m_textInput = on;
    // SDL's text input is one for the program: it follows the focused window (or, with no
    // window focused yet, the last wish).
    SDL_Window* focused = SDL_GetKeyboardFocus();
    // The switch is changed only when this window has the focus, or no window does; otherwise the
    // focused window's wish stays in force.
    if (!focused || focused == m_window)
        ApplyTextInputOfFocused(m_id);
}

void SdlNativeWindow::ApplyTextInputOfFocused(uint32_t focusedId)
{
    const SdlNativeWindow* window = FromId(focusedId);
    // An unknown id counts as not wanting text input, so input is stopped.
    const bool wanted = window && window->m_textInput;
    // When SDL is already in the wanted state, nothing is called.
    if (wanted == bool(SDL_IsTextInputActive()))
        return;
    if (wanted)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

bool SdlNativeWindow::HasInputFocus() const
{
    return SDL_GetKeyboardFocus() == m_window;
}

bool SdlNativeWindow::SetAlwaysOnTop(bool onTop)
{
    SDL_SetWindowAlwaysOnTop(m_window, onTop ? SDL_TRUE : SDL_FALSE);
    return true;
}

bool SdlNativeWindow::SetModalFor(INativeWindow* owner)
{
    if (!owner)
        return false;
    // The owner's native handle is taken as its SDL_Window.
    return SDL_SetWindowModalFor(m_window, static_cast<SDL_Window*>(owner->GetNativeHandle())) == 0;
}

bool SdlNativeWindow::SetIcon(const PixelImage& icon)
{
    if (icon.IsEmpty())
        return false;
    // The surface wraps the icon's own pixels, with a pitch of width × 4 bytes for ARGB8888, and
    // is freed right after the icon is set.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.pixels.data()), icon.width, icon.height,
                                           32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return false;
    SDL_SetWindowIcon(m_window, surface);
    SDL_FreeSurface(surface);
    return true;
}

bool SdlNativeWindow::CaptureMouse(bool capture)
{
    return SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE) == 0;
}

bool SdlNativeWindow::Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                              const PresentRect* rects, int32_t count)
{
    // An OpenGL window is shown by its context; a window surface would take its drawable away.
    // (SDL's own flag cannot tell: SDL may give a window surface an OpenGL renderer.)
    if (m_openGL)
        return false;
    // Stride is counted in pixels, not bytes: rows are stride uint32 values apart, and SDL is
    // given stride × 4 bytes.
    if (!pixels || stride < width || width <= 0 || height <= 0)
        return false;
    // The surface is made anew by SDL after a size change; fetch it every time.
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface)
        return false;
    // A count of zero or less presents the whole picture as one rectangle.
    const PresentRect whole{0, 0, width, height};
    if (count <= 0)
    {
        rects = &whole;
        count = 1;
    }
    std::vector<SDL_Rect> updated;
    updated.reserve(size_t(count));
    // The surface is locked only when SDL says it must be; if locking fails, nothing is copied.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    // After a resize the surface and the picture can differ: an 800-wide picture on a 640-wide
    // surface copies at most 640 columns.
    const int32_t maxW = std::min(width, surface->w);
    const int32_t maxH = std::min(height, surface->h);
    for (int32_t i = 0; i < count; ++i)
    {
        // Clipped to the picture and to the surface.
        const int64_t left = std::max<int64_t>(0, rects[i].x);
        const int64_t top = std::max<int64_t>(0, rects[i].y);
        // The right and bottom edges are computed in 64 bits, so x + width cannot overflow. For
        // example, x = -5 and width = 20 with maxW = 10 gives left 0 and right 10, a rectangle 10
        // wide.
        const int64_t right = std::min<int64_t>(maxW, int64_t(rects[i].x) + rects[i].width);
        const int64_t bottom = std::min<int64_t>(maxH, int64_t(rects[i].y) + rects[i].height);
        if (right <= left || bottom <= top)
            continue;
        const SDL_Rect r{int(left), int(top), int(right - left), int(bottom - top)};
        // The destination is found as row × pitch plus column × bytes per pixel, because the
        // surface's format may not be 32-bit.
        auto* destination = static_cast<uint8_t*>(surface->pixels) + size_t(r.y) * size_t(surface->pitch) +
                            size_t(r.x) * surface->format->BytesPerPixel;
        const uint32_t* source = pixels + size_t(r.y) * size_t(stride) + size_t(r.x);
        // Each rectangle is converted from ARGB8888 into the surface's own format as it is copied.
        SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, source, stride * 4, surface->format->format,
                          destination, surface->pitch);
        updated.push_back(r);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    // When every rectangle clipped to nothing, there is nothing to update, and that counts as
    // success.
    if (updated.empty())
        return true;
    // Only the rectangles that were copied are sent to the screen.
    return SDL_UpdateWindowSurfaceRects(m_window, updated.data(), int(updated.size())) == 0;
}

std::unique_ptr<IGLContext> SdlNativeWindow::CreateGLContext()
{
    if (!m_openGL)
        return nullptr;
    std::string error;
    // SDL's error text is dropped, and the caller sees only null.
    return SdlGLContext::Create(m_window, error);
}

std::unique_ptr<IGLContext> SdlNativeWindow::ShareGLContext(IGLContext& context)
{
    // Only an SDL context can be shared; any other IGLContext gives null.
    auto* sdl = dynamic_cast<SdlGLContext*>(&context);
    if (!m_openGL || !sdl)
        return nullptr;
    std::string error;
    return SdlGLContext::Share(*sdl, m_window, error);
}

bool SdlNativeWindow::PresentAgain()
{
    // Shows the surface's current contents again without copying anything new into it.
    if (m_openGL)
        return false;
    if (!SDL_GetWindowSurface(m_window))
        return false;
    return SDL_UpdateWindowSurface(m_window) == 0;
}

namespace
{
// The Motif window manager hints, as window managers read them.
constexpr unsigned long MwmHintsFunctions = 1UL << 0;
constexpr unsigned long MwmHintsDecorations = 1UL << 1;
// Function bits. Bit 0 of each set would mean "all"; it is never set here, so only the bits named
// are allowed.
constexpr unsigned long MwmFuncResize = 1UL << 1;
constexpr unsigned long MwmFuncMove = 1UL << 2;
constexpr unsigned long MwmFuncMinimize = 1UL << 3;
constexpr unsigned long MwmFuncMaximize = 1UL << 4;
constexpr unsigned long MwmFuncClose = 1UL << 5;
// Decoration bits, in the same layout: bit 0 would mean all decorations.
constexpr unsigned long MwmDecorBorder = 1UL << 1;
constexpr unsigned long MwmDecorResizeH = 1UL << 2;
constexpr unsigned long MwmDecorTitle = 1UL << 3;
constexpr unsigned long MwmDecorMenu = 1UL << 4;
constexpr unsigned long MwmDecorMinimize = 1UL << 5;
constexpr unsigned long MwmDecorMaximize = 1UL << 6;
} // namespace

SdlNativeWindow::FrameHints SdlNativeWindow::FrameHintsFor(const NativeWindowOptions& options)
{
    FrameHints hints;
    // Every framed window can be moved and has a border and a title.
    hints.functions = MwmFuncMove;
    hints.decorations = MwmDecorBorder | MwmDecorTitle;
    if (options.resizable)
    {
        hints.functions |= MwmFuncResize;
        hints.decorations |= MwmDecorResizeH;
    }
    if (options.systemMenu)
    {
        hints.functions |= MwmFuncClose;
        hints.decorations |= MwmDecorMenu;
    }
    if (options.minimizeBox)
    {
        hints.functions |= MwmFuncMinimize;
        hints.decorations |= MwmDecorMinimize;
    }
    // A window of a fixed size cannot be maximised.
    if (options.maximizeBox && options.resizable)
    {
        hints.functions |= MwmFuncMaximize;
        hints.decorations |= MwmDecorMaximize;
    }
    // For example, resizable plus systemMenu gives functions Move|Resize|Close = 4|2|32 = 38, and
    // decorations Border|ResizeH|Title|Menu = 2|4|8|16 = 30.
    return hints;
}

bool SdlNativeWindow::SetFrameHints(const FrameHints& hints)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Under Wayland or any other non-X11 system, no hints are set and the window keeps its default
    // frame.
    if (!SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    // With only_if_exists set to False the atom is created when missing, so None means only that
    // the call failed.
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    if (atom == None)
        return false;
    // flags, functions, decorations, input mode, status: five 32-bit items (longs to Xlib).
    const long data[5] = {long(MwmHintsFunctions | MwmHintsDecorations), long(hints.functions),
                          long(hints.decorations), 0, 0};
    // The property's type is the atom itself. PropModeReplace overwrites any hints set earlier.
    XChangeProperty(display, info.info.x11.window, atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), 5);
    // Flushing sends the request now instead of leaving it in Xlib's queue until SDL next talks to
    // the server.
    XFlush(display);
    return true;
}

unsigned long SdlNativeWindow::GetX11WindowId() const
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Returns 0 when the window is not on X11; FromX11Window never matches 0.
    if (!SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

} // namespace VX::Platform
