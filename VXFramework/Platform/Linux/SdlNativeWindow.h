#pragma once

#include <SDL.h>

#include "VXFramework/Platform/NativeWindow.h"

namespace VX::Platform
{

// A native window on SDL. Drawn pictures are copied into SDL's window surface.
class SdlNativeWindow : public INativeWindow
{
public:
    // Null when SDL can't make the window.
    static std::unique_ptr<SdlNativeWindow> Create(const NativeWindowOptions& options);
    // The live window with that id, or null.
    static SdlNativeWindow* FromId(uint32_t id);
    // The live window on that X11 window, or null.
    static SdlNativeWindow* FromX11Window(unsigned long x11Window);

    SdlNativeWindow(const SdlNativeWindow&) = delete;
    SdlNativeWindow& operator=(const SdlNativeWindow&) = delete;
    ~SdlNativeWindow() override;

    uint32_t GetId() const override { return m_id; }
    void SetEventSink(IWindowEventSink* sink) override { m_sink = sink; }
    IWindowEventSink* GetEventSink() const { return m_sink; }

    bool SetTitle(const std::string& utf8) override;
    void GetClientSize(int32_t& width, int32_t& height) const override;
    void GetClientOrigin(int32_t& x, int32_t& y) const override;
    void SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) override;
    bool Show(ShowCommand command) override;
    bool IsVisible() const override;
    bool Raise() override;
    bool SetInputFocus() override;
    bool HasInputFocus() const override;
    bool SetAlwaysOnTop(bool onTop) override;
    bool SetModalFor(INativeWindow* owner) override;
    bool SetIcon(const PixelImage& icon) override;
    bool CaptureMouse(bool capture) override;
    void SetTextInput(bool on) override;
    bool WantsTextInput() const override { return m_textInput; }
    // The window system's text input on or off as the focused window (of this id) wants it.
    static void ApplyTextInputOfFocused(uint32_t focusedId);
    bool Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const PresentRect* rects, int32_t count) override;
    bool PresentAgain() override;
    std::unique_ptr<IGLContext> CreateGLContext() override;
    std::unique_ptr<IGLContext> ShareGLContext(IGLContext& context) override;
    void* GetNativeHandle() const override { return m_window; }
    unsigned long GetX11WindowId() const override;

    // The window manager's hints (_MOTIF_WM_HINTS) for the frame's boxes and what the user may do
    // with the window: what a frame style is elsewhere. Functions and decorations as set.
    struct FrameHints
    {
        unsigned long functions = 0;
        unsigned long decorations = 0;
    };
    static FrameHints FrameHintsFor(const NativeWindowOptions& options);

private:
    explicit SdlNativeWindow(SDL_Window* window);
    // Gives the hints to an X11 window; false elsewhere.
    bool SetFrameHints(const FrameHints& hints);

    SDL_Window* m_window;
    uint32_t m_id;
    IWindowEventSink* m_sink = nullptr;
    bool m_openGL = false;
    bool m_textInput = false;
};

} // namespace VX::Platform
