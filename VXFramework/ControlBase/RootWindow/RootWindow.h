#pragma once

#include "VXFramework/Application/EditRouter.h"
#include "VXFramework/Application/GlobalHotKeyManager.h" // input routing
#include "VXFramework/Application/KeyParam.h"            // input routing
#include "VXFramework/ControlBase/RootWindow/WindowOSServices.h"
#include "VXFramework/Notification/NotificationDistributor.h"
#include "VXFramework/Notification/NotificationQueue.h"
#include "VXFramework/ObjectBase/Mutex.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Graphics/RectRegion.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace VX
{

class LControl;
class LRenderer;

// The hub between one native window (seen through IWindowOSServices, or none) and one tree of
// controls: it collects the window's dirty rectangles, draws the tree for them, resolves points to
// controls, and keeps the focus, hover and capture controls. Its own queue delivers to itself, and
// each idle pass sends "NID_IDLE" to the controls that asked for it.
class LRootWindow : public virtual LNotificationDistributor,
                    public virtual LNotificationQueue,
                    public IEditRouter
{
public:
    // Beyond this many rectangles a taken dirty region becomes the one rectangle around them.
    static constexpr int32_t MaxDirtyRectangles = 32;

    LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* osWindow);
    ~LRootWindow() override;

    const RCPtr<LRenderer>& GetRenderer() const { return m_renderer; }
    IWindowOSServices* GetOSWindow() const { return m_osWindow; }

    // --- Painting and dirty regions
    // (x and y: the client origin on the screen.) Without native window the stored rectangle.
    RectT<int32_t> GetClientArea();
    // Clipped to the client area; less than a pixel adds nothing. Any thread.
    void Invalidate(const RectT<int32_t>& rect);
    VXRESULT InvalidateAll();
    // Moves the dirty region into out. Any thread.
    void TakeDirtyRegion(RectRegion& out);
    // The next TakeDirtyRegion adds the whole client area first (after a resize).
    void SetRepaintAll() { m_repaintAll = true; }
    // Draws the tree for the region into the renderer's current context.
    void Paint(const RectRegion& region);
    VXRESULT SetRootControl(const RCPtr<LControl>& control);
    // Through the control services' factory; an empty name installs no control.
    VXRESULT CreateRootControl(const String& name);
    const RCPtr<LControl>& GetRootControl() const { return m_rootControl; }
    void SetClientRect(const RectT<int32_t>& rect);
    void OnSize(const PointT<int32_t>& size);
    // Width and height at least 1; true when changed.
    bool ConstrainClientSize(PointT<int32_t>& size);

    // --- What controls ask
    RCPtr<LControl> HitTest(PointT<int32_t>& local, const PointT<int32_t>& point, bool updateHover);
    VXRESULT SetHoverControl(const RCPtr<LControl>& control);
    VXRESULT SetCaptureControl(const RCPtr<LControl>& control);
    VXRESULT ReleaseCaptureControl();
    void SetFocusControl(const RCPtr<LControl>& control);
    void ClearFocusControl();
    const RCPtr<LControl>& GetFocusControl() const { return m_focusControl; }
    const RCPtr<LControl>& GetLastFocusControl() const { return m_lastFocusControl; }
    const RCPtr<LControl>& GetHoverControl() const { return m_hoverControl; }
    const RCPtr<LControl>& GetCaptureControl() const { return m_captureControl; }
    // ----- tool tips (RootWindowToolTip.cpp) -----
    // The control whose tip shows for the new hover control (its own, or its parent's).
    void UpdateToolTipOwner(const RCPtr<LControl>& hover);
    // The owner's tip goes (a press, the wheel, a key); the owner stays.
    void HideToolTip();
    void ForgetToolTipOwner();
    const RCPtr<LControl>& GetToolTipOwner() const { return m_toolTipOwner; }
    // ----- end tool tips -----
    PointT<int32_t> GetCursorPosition();
    int32_t GetMouseButtons();
    intptr_t SetCursor(intptr_t cursor);
    // A control (with its subtree) that leaves the window stops being its focus, last focus,
    // hover or capture control.
    void ForgetControl(LControl* control);
    // The queue's notifications, then "NID_IDLE" when asked; true when work remains.
    bool ProcessEvents(bool sendIdle);

    VXRESULT ReleaseInternalReferences() override;

    // --- Text input: a text entry tells the window it gains (enabled) or loses the keyboard
    // focus. Enabling counts only while the control is visible and has the focus.
    void SetTextInputFocus(bool enabled, LControl* control, intptr_t data);

    // --- Edit commands: the focus control's edit target (GetEditTarget) takes them
    bool CanPerformEdit(int32_t operation) override;
    // 1 when there is no target or it cannot perform the operation; else the target's result.
    VXRESULT PerformEdit(int32_t operation) override;

    // ===== Input routing (RootWindowInput.cpp) =====
    // From the native window. Button action 0 down, 1 up, 2 double click; button 1, 2 or 4;
    // points in client coordinates. Pointer events count only while the window is active.
    void ProcessMouseButton(int32_t action, int32_t button, int32_t modifiers, const PointT<int32_t>& point,
                            int32_t pointerIndex);
    void ProcessMouseMove(const PointT<int32_t>& point, int32_t modifiers, int32_t pointerIndex);
    // Code 0 vertical down, 1 up, 2 horizontal left, 3 right.
    void ProcessMouseWheel(const PointT<int32_t>& point, int32_t modifiers, int32_t code);
    // Hands the key to the focus control (dropped without one).
    void DispatchKey(const RCPtr<LKeyParam>& param);
    // The window gained the focus (or was clicked on): the last focus control, else the root
    // control, takes the keyboard focus.
    void RestoreFocus();
    // The window lost the focus: no hover, and the focus control becomes the last focus control.
    void OnFocusLost();
    // The window lost the pointer capture: the capture control's capture ends.
    void OnCaptureLost();
    // The close box of a window that is not the application's first.
    void CloseRequest();
    // Marks the window to end with the result at its next idle step; E_FAIL without native window.
    VXRESULT RequestClose(int32_t result);
    // Takes a pending close request (the window layer ends the window after the idle step).
    bool TakeCloseRequest(int32_t& result);
    // Tab at the top of the tree: the focus wraps inside this window, or moves to the next window.
    void CycleFocus(const RCPtr<LKeyParam>& param);
    // A Tab (Shift: backward) that closed an open menu, list or panel moves the focus on as the
    // same key pressed on the control that holds it now does (wrapping inside its container), or
    // on `from` when the focus is still inside `closed` (a menu removed later) or nowhere.
    void MoveFocusOn(const KeyCode& key, LControl* closed, LControl* from);
    // Ctrl 0x1, Shift 0x8, Alt 0x40 as the keys are now.
    int32_t GetModifierKeys();
    // The window's own shortcut table; its commands are posted into this window's queue.
    const RCPtr<LGlobalHotKeyManager>& GetHotKeyManager();
    // The native window is gone: nothing reaches back to it any more.
    void DetachOSWindow() { m_osWindow = nullptr; }
    // ===== end of input routing =====

private:
    void DrawPass(const RCPtr<LControl>& control, const RectRegion& region, bool pass);

    RCPtr<LRenderer> m_renderer;
    IWindowOSServices* m_osWindow;
    RectT<int32_t> m_clientRect{0, 0, 1024, 768};
    RCPtr<LControl> m_rootControl;
    RectRegion m_dirtyRegion;
    Mutex m_dirtyLock;
    std::atomic<bool> m_repaintAll{false};
    bool m_painting = false;
    RCPtr<LControl> m_focusControl;
    RCPtr<LControl> m_lastFocusControl;
    // False while the window is without the system's focus after losing it with no control focused.
    bool m_focusToRestore = true;
    RCPtr<LControl> m_hoverControl;
    RCPtr<LControl> m_captureControl;
    RCPtr<LControl> m_toolTipOwner;

    // ===== Input routing state (RootWindowInput.cpp) =====
    int32_t m_doubleClickButtons = 0;
    bool m_closeRequested = false;
    int32_t m_closeResult = 0;
    RCPtr<LGlobalHotKeyManager> m_hotKeyManager;
    // ===== end of input routing state =====
};

} // namespace VX
