// A test application on the real framework under Xvfb: its main window opens with its controls,
// takes real clicks and keys, repaints only what changed, and closes only when it may.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

#include "ControlTestSupport.h"
#include "Support/TempFolder.h"
#include "Support/X11CursorSignature.h"
#include "Support/XvfbServer.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/RootWindow/WaitCursor.h"
#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/OSWindow.h"
#include "VXFramework/Windows/WindowControlServices.h"

// Xlib's macros (None, Status...) would clash with names of the framework: included last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include "Support/X11CloseMessage.h"

namespace
{

using namespace VX;

// Starts the shared Xvfb server and skips the test, instead of failing it, when the server cannot
// start or any named program is missing. The do/while(0) makes the macro one statement, and
// GTEST_SKIP returns from the enclosing function, so it belongs in a void function such as SetUp.
#define REQUIRE_X11(...)                                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        if (!::VX::Test::XvfbServer::Start())                                                                \
            GTEST_SKIP() << ::VX::Test::XvfbServer::GetError();                                              \
        for (const char* tool : std::vector<const char*>{__VA_ARGS__})                                       \
            if (!::VX::Test::XvfbServer::HasProgram(tool))                                                   \
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";           \
    } while (0)

// These ARGB values equal the three colorizers in TestSkin. Tests compare them masked with
// 0xFFFFFF because ReadPixels keeps only the low 24 bits of each pixel.
constexpr uint32_t Background = 0xFF304050u;
constexpr uint32_t ButtonColor = 0xFFC04020u;
constexpr uint32_t LabelColor = 0xFF20A040u;

// An application with fixed answers to the framework's queries. CanExit reports canExit, so a test
// can switch between refusing and allowing the end, and MessageBox returns 1 without showing
// anything.
class LX11TestApplication : public LApplicationBase<LX11TestApplication>
{
public:
    explicit LX11TestApplication(const RCPtr<LRefCountedObject>& factory)
        : LApplicationBase<LX11TestApplication>(factory, nullptr, u"/opt/test/app", String(u"/nonexistent"))
    {
    }
    String GetSettingsVersion() override { return String(u"1"); }
    // The same name appears as the top SubControl in TestSkin and in the string table's ID
    // "Tidewell|mainControl".
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetRendererType() override { return 1; }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    bool CanExit() override { return canExit; }
    int32_t MessageBox(const String&, const String&, uint32_t) override { return 1; }
    // Starts false, so requests to close are refused until a test sets it.
    bool canExit = false;
};

// Counts what reaches it: clicks, keys (which it passes on), paints.
class TestButton : public ControlTest::TestControl
{
public:
    TestButton(const RCPtr<LControl>& parent, const String& name) : TestControl(parent, name) {}
    // Every key is recorded, and NotUsed is returned, so the key is not consumed here.
    InputUse ProcessKey(const RCPtr<LKeyParam>& param) override
    {
        keys.push_back(param->key);
        return InputUse::NotUsed;
    }
    void ProcessLeftClick(const RCPtr<LMouseButtonParam>&) override { ++clicks; }
    // Counting comes before the base drawing, so tests can tell which controls a repaint reached.
    VXRESULT DrawContent(const RCPtr<LRenderer>& renderer) override
    {
        ++draws;
        return TestControl::DrawContent(renderer);
    }
    // Drag and drop: the mode a left press chooses, and the drops it accepts.
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override
    {
        // Acts only when ConditionLeftDragPending turns on in this change. For example, with the
        // bit clear in oldConditions and set in newConditions, new & ~old keeps the bit and
        // SetDragMode runs once; a dragMode of 0 turns this off.
        if (dragMode && (conditions->newConditions & ~conditions->oldConditions & ConditionLeftDragPending))
            SetDragMode(dragMode, 3);
    }
    bool CanAcceptDrop(LControl*) override { return acceptsDrop; }
    VXRESULT OnDrop(LControl*) override
    {
        ++drops;
        return S_OK;
    }
    std::vector<VX::KeyCode> keys;
    int32_t clicks = 0;
    int32_t draws = 0;
    int32_t dragMode = 0;
    bool acceptsDrop = false;
    int32_t drops = 0;
};

// Counts each NID_APP_EXIT_REQ notification once SetUp has registered it; the close test reads
// count to see how often closing was asked for.
class ExitRequests : public LNotificationClient
{
public:
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>&) override
    {
        ++count;
        return S_OK;
    }
    int32_t count = 0;
};

// A small skin: the main control with a button and a label, each a solid colour, and the
// window's title in the string table.
const char* const TestSkin = R"(<Document>
  <Colorizers>
    <Colorizer Name="Back" ColorType="SolidFill" Color="0xFF304050"/>
    <Colorizer Name="Button" ColorType="SolidFill" Color="0xFFC04020"/>
    <Colorizer Name="Label" ColorType="SolidFill" Color="0xFF20A040"/>
  </Colorizers>
  <Parts>
    <Part Name="Back" Width="8" Height="8" ResizeType="Stretch" ColorizerName="Back"/>
    <Part Name="Button" Width="8" Height="8" ResizeType="Stretch" ColorizerName="Button"/>
    <Part Name="Label" Width="8" Height="8" ResizeType="Stretch" ColorizerName="Label"/>
  </Parts>
  <Looks>
    <Look Name="Back"><ClientPart Name="Back" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
    <Look Name="Button"><ClientPart Name="Button" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
    <Look Name="Label"><ClientPart Name="Label" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
  </Looks>
  <LookLists>
    <LookList Name="Back" NumLooks="1"><Look Name="Back" Index="0"/></LookList>
    <LookList Name="Button" NumLooks="1"><Look Name="Button" Index="0"/></LookList>
    <LookList Name="Label" NumLooks="1"><Look Name="Label" Index="0"/></LookList>
  </LookLists>
  <Skins>
    <Skin Name="Skin1">
      <SubControl Class="Test.Button" Name="mainControl" XPositionAbs="60" YPositionAbs="50" XSizeAbs="320" YSizeAbs="200">
        <Skin Name="main" LookList="Back">
          <SubControl Class="Test.Button" Name="button" XPositionAbs="20" YPositionAbs="20" XSizeAbs="100" YSizeAbs="30" TabStop="1">
            <Skin Name="button" LookList="Button"/>
          </SubControl>
          <SubControl Class="Test.Button" Name="label" XPositionAbs="20" YPositionAbs="80" XSizeAbs="200" YSizeAbs="24" TabStop="2">
            <Skin Name="label" LookList="Label"/>
          </SubControl>
        </Skin>
      </SubControl>
    </Skin>
  </Skins>
</Document>
)";

// The LABEL text here is what MainWindowShowsItsControlsAndTitle expects to read back as the
// window title.
const char* const TestStrings = R"(<Document>
  <Application Name="Tidewell"/>
  <StringTable ID="Tidewell|mainControl">
    <String ID="LABEL"><Locale LCID="9">Tidewell Updater</Locale></String>
  </StringTable>
</Document>
)";

// Opens its own display connection, separate from the framework's. It returns pixels row by row
// with x varying fastest, masked to 24 bits, and returns an empty vector if the display or image
// cannot be obtained.
std::vector<uint32_t> ReadPixels(unsigned long window, int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    if (XImage* image =
            XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap))
    {
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                pixels.push_back(uint32_t(XGetPixel(image, col, row)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

uint32_t PixelAt(unsigned long window, int x, int y)
{
    const std::vector<uint32_t> pixels = ReadPixels(window, x, y, 1, 1);
    // 0xFFFFFFFF can never equal a masked pixel, so a failed read never matches an expected
    // colour.
    return pixels.empty() ? 0xFFFFFFFFu : pixels[0];
}

// What a window manager's close button sends.
void SendCloseMessage(unsigned long window)
{
    // ASSERT_TRUE in a void helper returns only from this helper, not from the calling test.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    TestSupport::SendCloseMessage(display, window);
    XCloseDisplay(display);
}

class TestApplicationX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come first, so a missing Xvfb or xdotool skips the test before anything is created.
        REQUIRE_X11("xdotool");
        source = Platform::GetEventSource();
        ASSERT_TRUE(source);
        // The application's skin and strings, read from files by its control factory.
        for (const auto& [name, text] : {std::pair<const char*, const char*>{"Skins.xml", TestSkin},
                                         {"StringTables.xml", TestStrings},
                                         {"FrameworkStrings.xml", "<Document/>"}})
            std::ofstream(folder.Path() + "/" + name) << text;
        // LoadSkinsAndStrings reads the three files just written into folder.Path(). On failure,
        // the assertion prints GetLastLoadError.
        const RCPtr<LControlFactory> factory = LControlFactory::Create(String(u"Tidewell"));
        ASSERT_EQ(factory->LoadSkinsAndStrings(String(folder.Path().c_str()), 0x0409), S_OK)
            << factory->GetLastLoadError();
        app = RCPtr<LX11TestApplication>(new LX11TestApplication(RCPtr<LRefCountedObject>(factory.Get())));
        windows = std::make_unique<LApplicationWindows>(nullptr, source);
        services = std::make_unique<LWindowControlServices>(*windows);
        // Must be registered before startup. Every SubControl in TestSkin uses class
        // "Test.Button", so each becomes a TestButton; Find's dynamic_cast depends on this.
        services->RegisterControlType(String(u"Test.Button"), &CreateControlOfClass<TestButton>);
        // Connects the application to the window set. TearDown clears this link before the windows
        // are destroyed.
        app->SetWindowRoad(windows.get());
        ASSERT_EQ(app->RunApplicationStartup(), S_OK);
        requests = RCPtr<ExitRequests>(new ExitRequests());
        // Registered after startup, so requests counts only what the tests cause.
        requests->Register(LNotificationCenterManager::GetApplicationCenter().Get(), u"NID_APP_EXIT_REQ");
    }

    void TearDown() override
    {
        // TearDown undoes SetUp in reverse: unregister the listener, detach the app, destroy
        // services and windows, then shut down. Each step is guarded because a skipped or failed
        // SetUp can leave app or requests null.
        if (requests)
            requests->UnregisterAll();
        requests = nullptr;
        if (app)
            app->SetWindowRoad(nullptr);
        services.reset();
        windows.reset();
        if (app)
            app->RunApplicationShutdown();
        app = nullptr;
    }

    // One pass of the loop: events, paints, the idle passes.
    void Step()
    {
        // Waits up to 10 ms for events, then calls OnIdle with count 0, 1, 2… until it returns
        // false.
        windows->PumpEvents(10);
        for (int32_t count = 0; app->OnIdle(count); ++count)
        {
        }
    }
    // Runs the loop until the condition holds (the wait is for the X server, up to 10 s).
    bool RunUntil(const std::function<bool()>& done)
    {
        // done is checked before each Step, so a condition that already holds returns true without
        // pumping anything.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Step();
        }
        return true;
    }
    // A fixed number of passes, used so late events have arrived before a count is compared.
    void RunFor(int32_t passes)
    {
        for (int32_t i = 0; i < passes; ++i)
            Step();
    }
    TestButton* Find(const char* name)
    {
        // Returns null when no child has the name or it is not a TestButton. Open must have set
        // top first.
        return dynamic_cast<TestButton*>(top->FindChild(String(name)).Get());
    }
    void Open()
    {
        // Creates the window, then the main control, then shows it, in that order.
        ASSERT_EQ(app->CreateMainWindow(1), S_OK);
        ASSERT_EQ(app->CreateMainControl(), S_OK);
        main = windows->GetMainWindow();
        top = main->GetRootWindow()->GetRootControl();
        app->ShowMainWindow();
        xid = main->GetNativeWindow()->GetX11WindowId();
        ASSERT_NE(xid, 0u);
        // (25,25) lies inside the button's rectangle, x 20–120 and y 20–50, so its colour shows
        // the first paint reached the screen. On timeout, that pixel and a background pixel are
        // printed.
        ASSERT_TRUE(RunUntil([&] { return PixelAt(xid, 25, 25) == (ButtonColor & 0xFFFFFF); }))
            << std::hex << PixelAt(xid, 25, 25) << " " << PixelAt(xid, 5, 5);
    }

    Platform::IEventSource* source = nullptr;
    RCPtr<LX11TestApplication> app;
    std::unique_ptr<LApplicationWindows> windows;
    std::unique_ptr<LWindowControlServices> services;
    TestSupport::TempFolder folder;
    RCPtr<ExitRequests> requests;
    // main is a plain pointer taken from windows, while top holds a reference to the root control;
    // the close test releases top itself.
    OSWindow* main = nullptr;
    RCPtr<LControl> top;
    unsigned long xid = 0;
};

TEST_F(TestApplicationX11, MainWindowShowsItsControlsAndTitle)
{
    Open();
    int32_t w = 0, h = 0;
    main->GetNativeWindow()->GetClientSize(w, h);
    // The 320×200 client size comes from mainControl's XSizeAbs and YSizeAbs in TestSkin.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    // (5,5) and (300,180) lie outside both children. (200,95) lies inside the label, x 20–220 and
    // y 80–104.
    EXPECT_EQ(PixelAt(xid, 5, 5), Background & 0xFFFFFF);
    EXPECT_EQ(PixelAt(xid, 25, 25), ButtonColor & 0xFFFFFF);
    EXPECT_EQ(PixelAt(xid, 200, 95), LabelColor & 0xFFFFFF);
    EXPECT_EQ(PixelAt(xid, 300, 180), Background & 0xFFFFFF);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to 256 32-bit units of _NET_WM_NAME as UTF8_STRING; with 8-bit data, count is in
    // bytes. If the property is missing, data stays null and the title is empty.
    XGetWindowProperty(display, xid, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                       XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data);
    const std::string title = data ? std::string(reinterpret_cast<char*>(data), count) : std::string();
    if (data)
        XFree(data);
    XCloseDisplay(display);
    EXPECT_EQ(title, "Tidewell Updater");
}

TEST_F(TestApplicationX11, RealClicksAndKeysReachTheControls)
{
    Open();
    TestButton* button = Find("button");
    ASSERT_TRUE(button);
    int32_t ox = 0, oy = 0;
    // The client origin is in root coordinates, so ox+40, oy+30 is an absolute screen point inside
    // the button.
    main->GetNativeWindow()->GetClientOrigin(ox, oy);
    main->SetFocus();
    // Waits for focus so the keys xdotool sends go to this window.
    ASSERT_TRUE(RunUntil([&] { return main->HasFocus(); }));
    ASSERT_EQ(::VX::Test::XvfbServer::Run(
                  {"xdotool", "mousemove", "--sync", std::to_string(ox + 40), std::to_string(oy + 30)}),
              0);
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "click", "1"}), 0);
    EXPECT_TRUE(RunUntil([&] { return button->clicks == 1; }));
    // The click gave the button the focus: keys go to it.
    EXPECT_EQ(main->GetRootWindow()->GetFocusControl().Get(), button);
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "F5"}), 0);
    EXPECT_TRUE(RunUntil(
        [&]
        {
            for (const VX::KeyCode& key : button->keys)
                if (key.GetVirtualKey() == 0x74 && (key.GetWord() & VX::KeyCode::KeyDownBit))
                    return true;
            return false;
        }));
    // Tab moves the focus to the label.
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "Tab"}), 0);
    EXPECT_TRUE(RunUntil([&] { return main->GetRootWindow()->GetFocusControl().Get() == Find("label"); }));
}

// A real drag: the button follows the pointer above the label, which accepts it; the button is
// drawn where it was dropped.
TEST_F(TestApplicationX11, RealDragDropsTheButtonOnTheLabel)
{
    Open();
    TestButton* button = Find("button");
    TestButton* label = Find("label");
    ASSERT_TRUE(button && label);
    // With dragMode set, a left press starts a drag through OnConditionChange; the label accepts
    // the drop.
    button->dragMode = 1;
    label->acceptsDrop = true;
    int32_t ox = 0, oy = 0;
    main->GetNativeWindow()->GetClientOrigin(ox, oy);
    main->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return main->HasFocus(); }));
    const auto xdotool = [](std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        return ::VX::Test::XvfbServer::Run(args);
    };
    ASSERT_EQ(xdotool({"mousemove", "--sync", std::to_string(ox + 40), std::to_string(oy + 30)}), 0);
    // Lets the pointer move be handled before the press.
    RunFor(3);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    // Capture shows the press was taken as the start of a drag.
    ASSERT_TRUE(RunUntil([&] { return button->HasCapture(); }));
    // Over the label, in two moves.
    ASSERT_EQ(xdotool({"mousemove", "--sync", std::to_string(ox + 70), std::to_string(oy + 60)}), 0);
    ASSERT_EQ(xdotool({"mousemove", "--sync", std::to_string(ox + 100), std::to_string(oy + 90)}), 0);
    ASSERT_TRUE(RunUntil([&] { return button->GetDropTarget().Get() == label; }));
    // The pointer moved (60,60) from the press point, so the button's origin went from (20,20) to
    // (80,80), overlapping the label, which spans y 80–104.
    EXPECT_EQ(button->GetRect().x, 80);
    EXPECT_EQ(button->GetRect().y, 80);
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(RunUntil([&] { return label->drops == 1; }));
    EXPECT_FALSE(button->HasCapture());
    // The press ended in a drop, so no click is counted.
    EXPECT_EQ(button->clicks, 0);
    // (85,107) is inside the moved button, x 80–180 and y 80–110, but below the label's bottom
    // edge at 104.
    EXPECT_TRUE(RunUntil([&] { return PixelAt(xid, 85, 107) == (ButtonColor & 0xFFFFFF); }))
        << std::hex << PixelAt(xid, 85, 107) << " (the label is drawn above the button)";
    EXPECT_EQ(PixelAt(xid, 25, 25), Background & 0xFFFFFF) << "nothing left where it was";
}

TEST_F(TestApplicationX11, ChangeRepaintsOnlyItsRectangleAndExposeDrawsNothing)
{
    Open();
    RunFor(5);
    TestButton* label = Find("label");
    TestButton* button = Find("button");
    // Baseline presented area, taken after RunFor(5) has settled the first paints.
    const int64_t presented = main->GetSurface()->GetPresentedArea();
    const int32_t buttonDraws = button->draws;
    label->SetText(String(u"Version 1.10"));
    ASSERT_TRUE(RunUntil([&] { return !main->IsUpdatePending(); }));
    // 200 × 24 is the label's size from TestSkin, so only its rectangle was presented.
    EXPECT_EQ(main->GetSurface()->GetPresentedArea() - presented, 200 * 24);
    EXPECT_EQ(button->draws, buttonDraws);
    // Another window covers ours and goes: what was drawn comes back without any control drawing.
    const int32_t paints = main->GetPaintCount();
    const int32_t labelDraws = label->draws;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    int32_t ox = 0, oy = 0;
    main->GetNativeWindow()->GetClientOrigin(ox, oy);
    XSetWindowAttributes attributes{};
    // override_redirect keeps a window manager from managing the cover. At the client origin and
    // 150×150, it hides the button and part of the label.
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFFFFFF;
    const ::Window cover =
        XCreateWindow(display, DefaultRootWindow(display), ox, oy, 150, 150, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    // The first XSync makes the map happen before the destroy, so the area really is exposed.
    XSync(display, False);
    XDestroyWindow(display, cover);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(RunUntil([&] { return PixelAt(xid, 25, 25) == (ButtonColor & 0xFFFFFF); }));
    RunFor(5);
    // The paint count is unchanged, so the exposed area came back without a framework paint.
    EXPECT_EQ(main->GetPaintCount(), paints);
    EXPECT_EQ(label->draws, labelDraws);
    EXPECT_EQ(PixelAt(xid, 5, 5), Background & 0xFFFFFF);
}

TEST_F(TestApplicationX11, ResizeRepaintsOnce)
{
    Open();
    RunFor(5);
    const int32_t paints = main->GetPaintCount();
    int32_t ox = 0, oy = 0;
    main->GetNativeWindow()->GetClientOrigin(ox, oy);
    // Keeps the origin and grows the client area to 400×260. The wait ends once the root control
    // has taken the new width.
    main->GetNativeWindow()->SetClientRect(ox, oy, 400, 260);
    ASSERT_TRUE(RunUntil([&] { return top->GetRect().width == 400; }));
    RunFor(10);
    // Exactly one more paint, however many resize events arrived.
    EXPECT_EQ(main->GetPaintCount(), paints + 1);
    // (390,250) lies only in the area the resize added, outside the old 320×200.
    EXPECT_EQ(PixelAt(xid, 390, 250), Background & 0xFFFFFF);
}

TEST_F(TestApplicationX11, CloseAndAltF4AreRefusedWhileTheProgramCannotEnd)
{
    Open();
    main->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return main->HasFocus(); }));
    // Any non-negative result counts as success.
    ASSERT_GE(Find("button")->SetFocus(true), 0);
    // Each asks once.
    SendCloseMessage(xid);
    ASSERT_TRUE(RunUntil([&] { return requests->count > 0; }));
    // The extra passes show that one close message asks only once.
    RunFor(5);
    EXPECT_EQ(requests->count, 1);
    ASSERT_EQ(::VX::Test::XvfbServer::Run({"xdotool", "key", "alt+F4"}), 0);
    ASSERT_TRUE(RunUntil([&] { return requests->count > 1; }));
    RunFor(5);
    EXPECT_EQ(requests->count, 2);
    RunFor(5);
    EXPECT_TRUE(windows->HasMainWindow());
    EXPECT_FALSE(app->IsQuitPosted());
    // The window stays open and is still drawn after both refusals.
    EXPECT_EQ(PixelAt(xid, 25, 25), ButtonColor & 0xFFFFFF);
    // Once the program may end, the close button ends it.
    app->canExit = true;
    SendCloseMessage(xid);
    EXPECT_TRUE(RunUntil([&] { return !windows->HasMainWindow(); }));
    EXPECT_TRUE(app->IsQuitPosted());
    // Releases the root control after the main window is gone, before TearDown runs.
    top = nullptr;
}

using VX::Test::CursorSignature;

TEST_F(TestApplicationX11, WaitCursorShowsOnTheWindowWhileTheCallRuns)
{
    Open();
    int32_t ox = 0, oy = 0;
    main->GetNativeWindow()->GetClientOrigin(ox, oy);
    ASSERT_EQ(::VX::Test::XvfbServer::Run(
                  {"xdotool", "mousemove", "--sync", std::to_string(ox + 300), std::to_string(oy + 180)}),
              0);
    // (300,180) is background, so the cursor read next belongs to the window rather than a
    // control.
    RunFor(3);
    const std::string before = CursorSignature();
    ASSERT_FALSE(before.empty());
    std::string during;
    {
        LWaitCursor wait(String(u"Searching"));
        // Nothing else runs on this thread: what the server shows was sent before the work began.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // No Step runs inside this block, so any change must have been sent while the LWaitCursor
        // was being constructed. The loop polls for up to 10 s.
        do
            during = CursorSignature();
        while (during == before && std::chrono::steady_clock::now() < end);
    }
    EXPECT_NE(during, before);
    std::string after;
    // After the destructor, the loop runs until the cursor matches the one before; on timeout, the
    // last signature is printed.
    ASSERT_TRUE(RunUntil([&] { return (after = CursorSignature()) == before; })) << after;
}

} // namespace
