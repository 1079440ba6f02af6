#pragma once

#include "VXFramework/Application/WindowRoad.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Platform/NativeWindow.h"
#include "VXFramework/Windows/WindowPlacement.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace VX
{

class OSWindow;

// The application's windows: the main window (sized and framed by the main control's layout, its
// placement kept between runs), further free-standing and modal windows that show a control and
// share the main window's renderer, the event pump and the repaint of the windows that wait for
// it, and each window's idle step. The application reaches it as its IWindowRoad; the window
// system's quit arrives at it as the application's event sink. User-interface thread only.
class LApplicationWindows : public IWindowRoad, public Platform::IWindowEventSink
{
public:
    using NativeWindowMaker =
        std::function<std::unique_ptr<Platform::INativeWindow>(const Platform::NativeWindowOptions&)>;
    using DescriptorLookup = std::function<RCPtr<LControlDescriptor>(const String& name)>;
    using EventSourceFinder = std::function<Platform::IEventSource*()>;

    // makeWindow: how native windows are made (null: the platform's); source: the event queue
    // (null: none yet, events are handed to the windows directly). Without a source, findSource is
    // asked for one each time a window is made, until it gives one (null: the platform's running
    // event source for the platform's windows, else nothing): a road made while the window system
    // could not start takes its queue once its windows started it.
    LApplicationWindows(NativeWindowMaker makeWindow, Platform::IEventSource* source,
                        EventSourceFinder findSource = nullptr);
    ~LApplicationWindows() override;
    LApplicationWindows(const LApplicationWindows&) = delete;
    LApplicationWindows& operator=(const LApplicationWindows&) = delete;

    // Top-level control descriptors by name for programs without a control factory (tests);
    // without a lookup, or when it knows no such name, the current skin of the application's
    // control factory answers.
    void SetDescriptorLookup(DescriptorLookup lookup) { m_lookup = std::move(lookup); }
    RCPtr<LControlDescriptor> FindDescriptor(const String& name) const;
    // Where the main window's placement is kept; empty: it is not kept.
    void SetPlacementFile(const std::string& path) { m_placementFile = path; }
    // Keeps the main window's placement per user: the record "WP" in the application's user
    // folder (made when first saved), chosen when the main window is made.
    void KeepPlacementPerUser() { m_placementPerUser = true; }
    const std::string& GetPlacementFile() const { return m_placementFile; }

    // --- IWindowRoad
    VXRESULT CreateMainWindow(int32_t rendererType) override;
    VXRESULT CreateMainControl(const String& name) override;
    void ShowMainWindow() override;
    bool HasMainWindow() override { return m_main != nullptr; }
    void InvalidateMainWindow() override;
    void CloseMainWindow() override;
    void BringMainWindowForward() override;
    bool ProcessWindowEvents(bool sendIdle) override;
    void RequestCloseSecondaryWindows() override;
    int32_t PumpEvents(uint32_t timeoutMilliseconds) override;
    void Wake() override;
    bool HasIdleRequests() override;
    double GetNextIdleTime() override;
    bool IsModalRunning() override { return !m_modalStack.empty(); }
    void ApplySkin() override;
    void* GetMessageBoxOwner() override;
    bool GetActiveWindowPointer(int32_t& x, int32_t& y, int32_t& buttons) override;

    // The window system's events of no window: a quit is an exit request, which the application
    // may refuse.
    void OnWindowEvent(const Platform::WindowEvent& event) override;

    // A free-standing window showing the control (its descriptor decides whether it can be
    // sized): the index of its root window, or E_FAIL. A control without descriptor raises.
    VXRESULT CreateWindow(const RCPtr<LControl>& control, bool systemMenu, bool minimizeBox,
                          bool maximizeBox);
    // A modal window showing the control: its result when it ends, -1 when the application quit
    // meanwhile, E_FAIL when it could not be made.
    VXRESULT RunModalWindow(const RCPtr<LControl>& control, bool systemMenu);
    // Shows the window and runs the modal loop until it ends (or the application quits: -1); the
    // window is then destroyed. What OSWindow::RunModal runs.
    int32_t RunModalLoop(OSWindow* window);
    // The control of the descriptor name, without parent.
    RCPtr<LControl> CreateControl(const String& name);

    // --- What the windows ask
    OSWindow* GetMainWindow() const { return m_main; }
    const std::vector<OSWindow*>& GetWindows() const { return m_windows; }
    bool IsMainWindow(const OSWindow* window) const { return window && window == m_main; }
    // False for the windows below a running modal window.
    bool AcceptsInput(const OSWindow* window) const;
    // The next window (the previous when backward) gets the keyboard focus; false with one window.
    bool FocusNextWindow(const OSWindow* from, bool backward);
    // Closes and frees the window (the main window's placement is kept first).
    void DestroyWindow(OSWindow* window);
    // The window leaves the list (its destructor tells).
    void Forget(OSWindow* window);
    // Paints every window with a pending update.
    void PaintPendingWindows();

private:
    OSWindow* MakeWindow(const Platform::NativeWindowOptions& options);
    OSWindow* CreateRootWindowFor(const RCPtr<LControl>& control, bool freeStanding, bool systemMenu,
                                  bool minimizeBox, bool maximizeBox, VXRESULT& result);
    // Keeps the main window's place; never raises (it runs from the destructor too), a place that
    // cannot be kept is said once on stderr and in the debug log.
    void SavePlacement() noexcept;
    // Has the main window's renderer resolve every font its screen can show (ScreenFonts), so that
    // no state of the screen drawn later looks a font up; raises naming a font it cannot resolve.
    void ResolveScreenFonts();
    void RestoreWindowPlacement();
    bool IsListed(const OSWindow* window) const;

    NativeWindowMaker m_makeWindow;
    Platform::IEventSource* m_source;
    EventSourceFinder m_findSource;
    DescriptorLookup m_lookup;
    std::string m_placementFile;
    bool m_placementPerUser = false;
    std::vector<OSWindow*> m_windows;
    OSWindow* m_main = nullptr;
    std::vector<OSWindow*> m_modalStack;
};

} // namespace VX
