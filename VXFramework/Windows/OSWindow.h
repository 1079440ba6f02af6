#pragma once

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/RootWindow/WindowOSServices.h"
#include "VXFramework/Platform/NativeWindow.h"
#include "VXFramework/Renderer/RenderContextInfo.h"
#include "VXFramework/Renderer/Renderer.h"
#include "VXFramework/Windows/NativeWindowSurface.h"

#include <cstdint>
#include <memory>

namespace VX
{

class LApplicationWindows;

// One window of the application: the platform's native window with its renderer, render context
// and root window. It turns the native window's events into root-window calls (buttons with the
// press count and the capture, moves, the wheel in notches, keys as key codes, characters, focus,
// size and close) and runs the repaint cycle when the window has a pending update.
// User-interface thread only.
class OSWindow : public IWindowOSServices, public Platform::IWindowEventSink
{
public:
    // Takes the native window; windows is the application's window list it belongs to.
    OSWindow(std::unique_ptr<Platform::INativeWindow> native, LApplicationWindows* windows);
    ~OSWindow() override;
    OSWindow(const OSWindow&) = delete;
    OSWindow& operator=(const OSWindow&) = delete;

    // A renderer of its own (the main window); the result of AttachRenderer.
    VXRESULT CreateRenderer(int32_t rendererType);
    // Shares a renderer: makes this window's render context and its root window.
    VXRESULT AttachRenderer(const RCPtr<LRenderer>& renderer);

    const RCPtr<LRootWindow>& GetRootWindow() const { return m_rootWindow; }
    const RCPtr<LRenderer>& GetRenderer() const { return m_renderer; }
    const RCPtr<LRenderContextInfo>& GetRenderContext() const { return m_context; }
    Platform::INativeWindow* GetNativeWindow() const { return m_native.get(); }
    const RCPtr<LNativeWindowSurface>& GetSurface() const { return m_surface; }

    // The repaint cycle, when an update is pending and no paint runs already.
    void PaintIfPending();
    bool IsUpdatePending() const { return m_updatePending; }
    // Paints counted since creation (tests and benchmarks).
    int32_t GetPaintCount() const { return m_paintCount; }
    void SetModal(bool modal) { m_modal = modal; }
    // Shows or hides the window; whether it was visible before.
    bool Show(bool show);
    // Raises the window above the others; E_FAIL without a native window.
    VXRESULT BringToTop();
    // Keeps the window above all others, or no longer; E_FAIL without a native window.
    VXRESULT SetTopMost(bool topMost);
    // Runs the window modally in its application: the result it ended with, or -1 when the
    // application quit meanwhile. The window is destroyed before it returns.
    int32_t RunModal();
    bool IsModalEnded(int32_t& result) const
    {
        result = m_modalResult;
        return m_modalEnded;
    }

    // --- The native window's events.
    void OnWindowEvent(const Platform::WindowEvent& event) override;

    // --- IWindowOSServices
    bool IsActive() override;
    bool HasFocus() override;
    void SetFocus() override;
    RectT<int32_t> GetClientRect() override;
    PointT<int32_t> ClientToScreen(const PointT<int32_t>& point) override;
    PointT<int32_t> ScreenToClient(const PointT<int32_t>& point) override;
    void SetClientRect(const RectT<int32_t>& rect) override;
    void SetTitle(const String& title) override;
    void InvalidateRect(const RectT<int32_t>& rect) override;
    void InvalidateAll() override;
    VXRESULT Redraw() override;
    int32_t GetMouseButtons() override;
    PointT<int32_t> GetCursorPos() override;
    intptr_t SetCursor(intptr_t cursor) override;
    bool IsModal() override { return m_modal; }
    // A modal window's loop ends with the result; any other window closes.
    VXRESULT EndModal(int32_t result) override;
    bool FocusNextWindow(bool backward) override;
    Platform::INativeWindow* GetHandle() override { return m_native.get(); }

private:
    void Press(const Platform::WindowEvent& event);
    void Release(const Platform::WindowEvent& event);
    void Move(const Platform::WindowEvent& event);
    void Wheel(const Platform::WindowEvent& event);
    void Key(const Platform::WindowEvent& event);
    void Character(const Platform::WindowEvent& event);
    void Resize(int32_t width, int32_t height);
    void Close();
    bool IsInside(const PointT<int32_t>& point);
    void ReleaseCapture();

    std::unique_ptr<Platform::INativeWindow> m_native;
    LApplicationWindows* m_windows;
    RCPtr<LRootWindow> m_rootWindow;
    RCPtr<LRenderer> m_renderer;
    RCPtr<LRenderContextInfo> m_context;
    RCPtr<LNativeWindowSurface> m_surface;
    PointT<int32_t> m_lastPointer;
    int32_t m_trackedButtons = 0;
    int32_t m_pressCount = 0;
    int32_t m_wheelRemainder[2] = {0, 0};
    bool m_capture = false;
    bool m_modal = false;
    bool m_modalEnded = false;
    int32_t m_modalResult = 0;
    bool m_offScreen = false;
    // A press activates the window before it is routed (the window system may tell the focus later).
    bool m_pressActivates = false;
    // The window system's update: a bounding rectangle and whether a paint is wanted.
    bool m_updatePending = false;
    RectT<int32_t> m_updateRect;
    bool m_painting = false;
    int32_t m_paintCount = 0;
};

} // namespace VX
