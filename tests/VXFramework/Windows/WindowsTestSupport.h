/*
 * The fixture wires the application, an LApplicationWindows whose native-window factory makes a
 * FakeNativeWindow for each window, and control services that build "Test.Recording" descriptors
 * as RecordingControl. Each window's State is shared with the fixture's `states` list, so a test
 * can read a window after it is destroyed. Descriptors are looked up by name in the `descriptors`
 * map, which SetUp fills after startup and which tests may replace before opening a window.
 * OpenMainWindow must come before any use of `main`, `mainState`, `top`, `button` or `label`,
 * which it caches. TearDown undoes SetUp in reverse order.
 */
#pragma once

// The window road without a display: native windows that record what is asked of them, a test
// application with a fake clock and an exit check, the application's windows over them, and a
// main control built in code.
#include "ControlTestSupport.h"
#include "Support/FakeClock.h"

#include <gtest/gtest.h>

#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/Platform/NativeWindow.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/OSWindow.h"
#include "VXFramework/Windows/WindowControlServices.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace WindowsTest
{

using namespace VX;
using ControlTest::Spec;
using ControlTest::Utf8;

// A native window that records; the test tells it whether it has the focus.
class FakeNativeWindow : public Platform::INativeWindow
{
public:
    // Held through a shared_ptr by both the fake window and the fixture, so it outlives the
    // window; `alive` tells which side is gone.
    struct State
    {
        std::string title;
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool visible = false;
        // Starts true, so a window counts as focused unless the test clears it; HasInputFocus only
        // reports this field.
        bool focus = true;
        bool capture = false;
        // Counts only drops from captured to released; releasing while not captured is not
        // counted.
        int32_t captureReleases = 0;
        int32_t presentAgain = 0;
        // Sum of width * height over every presented rect, widened to 64 bits before multiplying;
        // two 400 x 300 rects give 240000.
        int64_t presentedArea = 0;
        std::vector<Platform::PresentRect> presented;
        std::vector<std::string> calls;
        Platform::IWindowEventSink* sink = nullptr;
        // Cleared by the destructor and never set again, so tests can tell that the window was let
        // go.
        bool alive = true;
        bool resizable = false;
        bool skipTaskbar = false;
        INativeWindow* modalFor = nullptr;
        Platform::NativeWindowOptions options;
        // Each text-input switch, in order.
        std::vector<bool> textInput;
    };

    // Seeds the state from the options, keeping both the single fields that later calls change and
    // the whole options as first given.
    FakeNativeWindow(const Platform::NativeWindowOptions& options, std::shared_ptr<State> state)
        : m_state(state)
    {
        m_state->title = options.title;
        m_state->x = options.x;
        m_state->y = options.y;
        m_state->width = options.width;
        m_state->height = options.height;
        m_state->visible = options.visible;
        m_state->resizable = options.resizable;
        m_state->skipTaskbar = options.skipTaskbar;
        m_state->options = options;
    }
    ~FakeNativeWindow() override { m_state->alive = false; }

    // Every fake window reports the same id; windows differ only by their native handle, which is
    // their State.
    uint32_t GetId() const override { return 1; }
    void SetEventSink(Platform::IWindowEventSink* sink) override { m_state->sink = sink; }
    bool SetTitle(const std::string& utf8) override
    {
        m_state->title = utf8;
        return true;
    }
    void GetClientSize(int32_t& w, int32_t& h) const override
    {
        w = m_state->width;
        h = m_state->height;
    }
    void GetClientOrigin(int32_t& x, int32_t& y) const override
    {
        x = m_state->x;
        y = m_state->y;
    }
    void SetClientRect(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        m_state->x = x;
        m_state->y = y;
        m_state->width = w;
        m_state->height = h;
        m_state->calls.push_back("rect " + std::to_string(x) + "," + std::to_string(y) + " " +
                                 std::to_string(w) + "x" + std::to_string(h));
    }
    void SetSizeLimits(int32_t, int32_t, int32_t, int32_t) override {}
    // Returns the visibility before the call; Hide and Minimize make the window invisible, any
    // other command makes it visible.
    bool Show(Platform::ShowCommand command) override
    {
        const bool was = m_state->visible;
        m_state->visible =
            command != Platform::ShowCommand::Hide && command != Platform::ShowCommand::Minimize;
        return was;
    }
    bool IsVisible() const override { return m_state->visible; }
    bool Raise() override
    {
        m_state->calls.push_back("raise");
        return true;
    }
    bool SetInputFocus() override
    {
        m_state->calls.push_back("focus");
        return true;
    }
    bool HasInputFocus() const override { return m_state->focus; }
    void SetTextInput(bool on) override { m_state->textInput.push_back(on); }
    bool SetAlwaysOnTop(bool) override { return true; }
    bool SetModalFor(INativeWindow* owner) override
    {
        m_state->modalFor = owner;
        return true;
    }
    bool SetIcon(const Platform::PixelImage&) override { return true; }
    bool CaptureMouse(bool capture) override
    {
        if (m_state->capture && !capture)
            ++m_state->captureReleases;
        m_state->capture = capture;
        return true;
    }
    // The pixels are ignored; only the rects are recorded, in order, and added to presentedArea.
    bool Present(const uint32_t*, int32_t, int32_t, int32_t, const Platform::PresentRect* rects,
                 int32_t count) override
    {
        for (int32_t i = 0; i < count; ++i)
        {
            m_state->presented.push_back(rects[i]);
            m_state->presentedArea += int64_t(rects[i].width) * rects[i].height;
        }
        return true;
    }
    bool PresentAgain() override
    {
        ++m_state->presentAgain;
        return true;
    }
    // Each fake window is its own handle.
    void* GetNativeHandle() const override { return m_state.get(); }
    unsigned long GetX11WindowId() const override { return 0; }
    // No GL context is ever given, so only renderers that do not need one can be used over these
    // windows.
    std::unique_ptr<Platform::IGLContext> CreateGLContext() override { return nullptr; }

private:
    std::shared_ptr<State> m_state;
};

class LRoadTestApplication : public LApplicationBase<LRoadTestApplication>
{
public:
    // Puts the member clock in as the application's clock, so time moves only when the test moves
    // it.
    explicit LRoadTestApplication(const RCPtr<LRefCountedObject>& factory = nullptr)
        : LApplicationBase<LRoadTestApplication>(factory, nullptr, u"/opt/test/app", String(u"/nonexistent"))
    {
        SetClock(&clock);
    }
    // Clears the clock in the destructor body because the member clock is destroyed before the
    // base class's destructor runs.
    ~LRoadTestApplication() override { SetClock(nullptr); }
    String GetSettingsVersion() override { return String(u"1"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetRendererType() override { return 1; }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    // Tests set canExit to false to make the application refuse to exit.
    bool CanExit() override { return canExit; }
    // Always succeeds with workArea, which defaults to a 1280 x 1024 area at the origin.
    VXRESULT GetWorkArea(Platform::ScreenRect& area) override
    {
        area = workArea;
        return S_OK;
    }
    // Reports every key as up and not toggled.
    VXRESULT GetKeyState(int32_t, bool& down, bool& toggled) override
    {
        down = toggled = false;
        return S_OK;
    }
    // Shows nothing and always answers 1.
    int32_t MessageBox(const String&, const String&, uint32_t) override { return 1; }

    bool canExit = true;
    Platform::ScreenRect workArea{0, 0, 1280, 1024};
    // Starts at 5000, not zero.
    Test::FakeClock clock{5000};
};

// A control that records the keys and wheel turns it gets and the clicks it sends.
class RecordingControl : public ControlTest::TestControl
{
public:
    RecordingControl(const RCPtr<LControl>& parent, const String& name) : TestControl(parent, name) {}
    // Keys and trail surrogates are pushed together, so the same index in both lists belongs to
    // one key.
    InputUse ProcessKey(const RCPtr<LKeyParam>& param) override
    {
        keys.push_back(param->key);
        trails.push_back(param->trailSurrogate);
        return InputUse::Used;
    }
    InputUse OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override
    {
        wheel.push_back(param->code);
        return InputUse::Used;
    }
    // Horizontal turns go through OnMouseWheel, so both directions land in the same `wheel` list.
    InputUse OnMouseHWheel(const RCPtr<LMouseWheelParam>& param) override { return OnMouseWheel(param); }
    void ProcessLeftClick(const RCPtr<LMouseButtonParam>&) override { ++clicks; }
    int32_t DrawCount() const { return draws; }
    // Counts every draw; with redrawWhileDrawing set, it invalidates the whole root window during
    // its own draw, before the base class draws.
    VXRESULT DrawContent(const RCPtr<LRenderer>& renderer) override
    {
        ++draws;
        // Some drawing asks for the whole window to be drawn again at once.
        if (redrawWhileDrawing)
            if (RCPtr<LRootWindow> window = GetRootWindow())
                window->InvalidateAll();
        return TestControl::DrawContent(renderer);
    }
    bool redrawWhileDrawing = false;

    std::vector<KeyCode> keys;
    std::vector<char16_t> trails;
    std::vector<int32_t> wheel;
    int32_t clicks = 0;
    int32_t draws = 0;
};

// The application, its windows over fake native windows, and the control services. The main
// control "mainControl" (400 x 300, focusable) holds "button" (10, 10, 100, 30) and "label" (10,
// 60, 200, 24).
class RoadFixture : public ::testing::Test
{
protected:
    // The order matters: services are built over the windows, the window road is given to the
    // application before startup, and descriptors are filled after it.
    void SetUp() override
    {
        app = RCPtr<LRoadTestApplication>(new LRoadTestApplication());
        windows = std::make_unique<LApplicationWindows>(
            [this](const Platform::NativeWindowOptions& options) -> std::unique_ptr<Platform::INativeWindow>
            {
                // One-shot: only the next window fails, as a null native window, and the flag
                // resets itself.
                if (failNextWindow)
                {
                    failNextWindow = false;
                    return nullptr;
                }
                // The state is recorded before the window exists, so `states` also lists windows
                // already destroyed, in the order they were made.
                auto state = std::make_shared<FakeNativeWindow::State>();
                states.push_back(state);
                return std::make_unique<FakeNativeWindow>(options, state);
            },
            nullptr);
        services = std::make_unique<LWindowControlServices>(*windows);
        services->RegisterControlType(String(u"Test.Recording"), &CreateControlOfClass<RecordingControl>);
        // Linear search over the map by converted name; an unknown name gives an empty descriptor.
        windows->SetDescriptorLookup(
            [this](const String& name)
            {
                for (const auto& [key, descriptor] : descriptors)
                    if (String(key.c_str()) == name)
                        return descriptor;
                return RCPtr<LControlDescriptor>();
            });
        app->SetWindowRoad(windows.get());
        ASSERT_EQ(app->RunApplicationStartup(), S_OK);
        // MainSpec receives mainLayout as it stands now; changing mainLayout after SetUp does not
        // affect this descriptor unless it is rebuilt.
        descriptors["mainControl"] = ControlTest::Build(MainSpec(mainLayout));
        descriptors["dialog"] = ControlTest::Build(DialogSpec());
    }

    // The road is detached first; services are reset before the windows they were built over, and
    // the application shuts down only after both are gone.
    void TearDown() override
    {
        app->SetWindowRoad(nullptr);
        services.reset();
        windows.reset();
        app->RunApplicationShutdown();
        app = nullptr;
    }

    // Every child is a Recording control with one solid look; tab gives its place in the tab
    // order.
    static Spec Child(const char* name, double x, double y, double w, double h, int32_t tab)
    {
        Spec spec;
        spec.className = "Test.Recording";
        spec.name = name;
        spec.looks = Looks();
        spec.layout = [=](LLayoutDescriptor& l)
        {
            ControlTest::Place(l, x, y, w, h);
            l.m_tabStop = tab;
        };
        return spec;
    }
    static RCPtr<LLookList> Looks()
    {
        return ControlTest::MakeLookList(
            {ControlTest::MakeLook("solid", ControlTest::SolidPart("solid", 0xFF405060u))});
    }
    // Places the main control at (50, 40) sized 400 x 300; `extra` runs after Place, so it can
    // override that layout.
    static Spec MainSpec(std::function<void(LLayoutDescriptor&)> extra)
    {
        Spec spec;
        spec.className = "Test.Recording";
        spec.name = "mainControl";
        spec.looks = Looks();
        spec.layout = [extra](LLayoutDescriptor& l)
        {
            ControlTest::Place(l, 50, 40, 400, 300);
            if (extra)
                extra(l);
        };
        spec.children = {Child("button", 10, 10, 100, 30, 1), Child("label", 10, 60, 200, 24, 2)};
        return spec;
    }
    static Spec DialogSpec()
    {
        Spec spec = Child("dialog", 30, 30, 160, 80, 0);
        spec.children = {Child("ok", 10, 10, 60, 24, 1)};
        return spec;
    }

    // Opens the main window with its control, shown and painted.
    void OpenMainWindow()
    {
        // Renderer kind 1 is the one this application reports from GetRendererType.
        ASSERT_EQ(app->CreateMainWindow(1), S_OK);
        ASSERT_EQ(app->CreateMainControl(), S_OK);
        app->ShowMainWindow();
        main = windows->GetMainWindow();
        ASSERT_TRUE(main);
        // The first recorded state is taken as the main window's, which holds only if no window
        // was made since `states` was last cleared.
        mainState = states.front();
        // dynamic_cast gives null when the root control is not a RecordingControl, which the
        // assertion then catches.
        top = RCPtr<RecordingControl>(
            dynamic_cast<RecordingControl*>(main->GetRootWindow()->GetRootControl().Get()));
        ASSERT_TRUE(top);
        button =
            RCPtr<RecordingControl>(dynamic_cast<RecordingControl*>(top->FindChild(String(u"button")).Get()));
        label =
            RCPtr<RecordingControl>(dynamic_cast<RecordingControl*>(top->FindChild(String(u"label")).Get()));
        ASSERT_TRUE(button && label);
    }

    static Platform::WindowEvent Event(Platform::WindowEvent::Type type)
    {
        Platform::WindowEvent e;
        e.type = type;
        return e;
    }
    // Delivers the event synchronously to the OSWindow, with no event source involved.
    void Send(OSWindow* window, const Platform::WindowEvent& event) { window->OnWindowEvent(event); }
    // Always goes to the main window; button 1 and a single click unless given.
    void Mouse(Platform::WindowEvent::Type type, int32_t x, int32_t y, int32_t button = 1, int32_t clicks = 1)
    {
        Platform::WindowEvent e = Event(type);
        e.x = x;
        e.y = y;
        e.button = button;
        e.clicks = clicks;
        Send(main, e);
    }

    RCPtr<LRoadTestApplication> app;
    std::unique_ptr<LApplicationWindows> windows;
    std::unique_ptr<LWindowControlServices> services;
    // Kept after `windows` is reset, which is how tests check that every window was destroyed.
    std::vector<std::shared_ptr<FakeNativeWindow::State>> states;
    std::map<std::string, RCPtr<LControlDescriptor>> descriptors;
    std::function<void(LLayoutDescriptor&)> mainLayout;
    bool failNextWindow = false;
    // Owned by `windows`; it dangles once `windows` is reset.
    OSWindow* main = nullptr;
    std::shared_ptr<FakeNativeWindow::State> mainState;
    RCPtr<RecordingControl> top;
    RCPtr<RecordingControl> button;
    RCPtr<RecordingControl> label;
};

} // namespace WindowsTest
