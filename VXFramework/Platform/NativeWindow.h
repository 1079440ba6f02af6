#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VXFramework/Platform/GLContext.h"
#include "VXFramework/Platform/PixelImage.h"
#include "VXFramework/Platform/WindowEvent.h"

namespace VX::Platform
{

// The show commands of INativeWindow::Show.
enum class ShowCommand : int32_t
{
    Hide,
    Show,
    ShowNoActivate,
    Minimize,
    Maximize,
    Restore,
};

// What a native window is created with. Positions and sizes are of the client area.
struct NativeWindowOptions
{
    std::string title; // UTF-8
    int32_t x = -1;    // -1: centred
    int32_t y = -1;
    int32_t width = 640;
    int32_t height = 480;
    bool resizable = true;
    bool borderless = false;
    bool skipTaskbar = false;
    // The frame's boxes, as far as the window manager honours them: the window menu (with the close
    // box), the minimise box, and the maximise box (only for a resizable window).
    bool systemMenu = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
    bool visible = false;
    // The window is drawn with OpenGL (CreateGLContext) instead of presented pictures.
    bool openGL = false;
};

// A rectangle of the client area to present.
struct PresentRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// One top-level window of the window system. Sizes and positions are of the client area; there is
// no frame. Input arrives as WindowEvent records at the sink while the event source is pumped.
// User-interface thread only.
class INativeWindow
{
public:
    virtual ~INativeWindow() = default;

    // The id the event source routes by (never 0 for a live window).
    virtual uint32_t GetId() const = 0;
    // The sink may be null; it must outlive its use.
    virtual void SetEventSink(IWindowEventSink* sink) = 0;

    virtual bool SetTitle(const std::string& utf8) = 0;
    virtual void GetClientSize(int32_t& width, int32_t& height) const = 0;
    // The client area's origin on the screen.
    virtual void GetClientOrigin(int32_t& x, int32_t& y) const = 0;
    virtual void SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) = 0;
    // The previous visibility.
    virtual bool Show(ShowCommand command) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool Raise() = 0;
    // Best effort: window managers may refuse focus changes.
    virtual bool SetInputFocus() = 0;
    virtual bool HasInputFocus() const = 0;
    virtual bool SetAlwaysOnTop(bool onTop) = 0;
    // Makes the window modal for owner in the window manager's eyes (null: none).
    virtual bool SetModalFor(INativeWindow* owner) = 0;
    virtual bool SetIcon(const PixelImage& icon) = 0;
    // Keeps pointer events coming while the pointer is outside the window.
    virtual bool CaptureMouse(bool capture) = 0;
    // Typed text (the input method's committed text) is wanted while a text entry of the window
    // has the focus; without it the window gets key events only. The window system's text input
    // follows the wish of the window with the keyboard focus.
    virtual void SetTextInput(bool) {}
    virtual bool WantsTextInput() const { return false; }

    // Copies the given rectangles of a drawn picture (0xAARRGGBB rows, stride in pixels, the
    // client area's size) to the screen; the rectangles are clipped to both. Count 0 presents all.
    virtual bool Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                         const PresentRect* rects, int32_t count) = 0;
    // Shows again what was last presented (after an expose).
    virtual bool PresentAgain() = 0;

    // A compatibility-profile OpenGL context drawing into the window, for a window made with
    // openGL; null otherwise or when the driver refuses (the reason goes to the context's error).
    // The context must go before the window. Present and PresentAgain are not for such windows.
    virtual std::unique_ptr<IGLContext> CreateGLContext() = 0;
    // The given context (one this platform made) drawing into this window too, for a window made
    // with openGL: the same objects and state, made current on this window's surface. It keeps
    // the context alive while it lives, and must go before this window. Null otherwise.
    virtual std::unique_ptr<IGLContext> ShareGLContext(IGLContext&) { return nullptr; }

    // The window system's handle (the owner of boxes and dialogs), and the X11 window id (0 when
    // the window is not an X11 window).
    virtual void* GetNativeHandle() const = 0;
    virtual unsigned long GetX11WindowId() const = 0;
};

// A window of the platform's window system; null when it cannot be made (no display).
std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowOptions& options);

} // namespace VX::Platform
