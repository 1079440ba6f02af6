// A test application whose renderer is the OpenGL one (kind 0), on the real framework under Xvfb
// (SDL's OpenGL context on Mesa's GLX): its windows open, are drawn, resized, exposed and closed,
// and what the X server shows is read back from the windows.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

#include "ControlTestSupport.h"
#include "Support/TempFolder.h"
#include "Support/XvfbServer.h"
#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Renderer/OpenGL/GLRenderContextInfo.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/OSWindow.h"
#include "VXFramework/Windows/WindowControlServices.h"

// Xlib's macros (None, Status...) would clash with names of the framework: included last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Support/X11CloseMessage.h"
#include "VXFramework/Platform/X11/X11TestSupport.h"

// A namespace of its own: the test programs compile in unity batches.
namespace GLApplicationTest
{

using namespace VX;

// The skin's colorizer colours without their alpha byte, to match pixels read back and masked to
// 24 bits: 0xFF304050 in the skin reads as 0x304050.
constexpr uint32_t Background = 0x304050u;
constexpr uint32_t ButtonColor = 0xC04020u;
constexpr uint32_t LabelColor = 0x20A040u;
constexpr uint32_t PopupColor = 0x8020C0u;

// Reports the OpenGL renderer kind, so CreateMainWindow(GetRendererType()) asks for a GL context;
// exit is always allowed.
class LGLTestApplication : public LApplicationBase<LGLTestApplication>
{
public:
    explicit LGLTestApplication(const RCPtr<LRefCountedObject>& factory)
        : LApplicationBase<LGLTestApplication>(factory, nullptr, u"/opt/test/app", String(u"/nonexistent"))
    {
    }
    String GetSettingsVersion() override { return String(u"1"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetRendererType() override { return RendererTypeOpenGL; }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    bool CanExit() override { return true; }
    int32_t MessageBox(const String&, const String&, uint32_t) override { return 1; }
};

// Counts its drawings.
class DrawnControl : public ControlTest::TestControl
{
public:
    DrawnControl(const RCPtr<LControl>& parent, const String& name) : TestControl(parent, name) {}
    // Counts its draws, so a test can tell whether a repaint drew this control again or left its
    // earlier drawing in place.
    VXRESULT DrawContent(const RCPtr<LRenderer>& renderer) override
    {
        ++draws;
        return TestControl::DrawContent(renderer);
    }
    int32_t draws = 0;
};

// The main control with a button and a label, and a control of its own for a further window; each
// a solid colour.
const char* const TestSkin = R"(<Document>
  <Colorizers>
    <Colorizer Name="Back" ColorType="SolidFill" Color="0xFF304050"/>
    <Colorizer Name="Button" ColorType="SolidFill" Color="0xFFC04020"/>
    <Colorizer Name="Label" ColorType="SolidFill" Color="0xFF20A040"/>
    <Colorizer Name="Popup" ColorType="SolidFill" Color="0xFF8020C0"/>
  </Colorizers>
  <Parts>
    <Part Name="Back" Width="8" Height="8" ResizeType="Stretch" ColorizerName="Back"/>
    <Part Name="Button" Width="8" Height="8" ResizeType="Stretch" ColorizerName="Button"/>
    <Part Name="Label" Width="8" Height="8" ResizeType="Stretch" ColorizerName="Label"/>
    <Part Name="Popup" Width="8" Height="8" ResizeType="Stretch" ColorizerName="Popup"/>
  </Parts>
  <Looks>
    <Look Name="Back"><ClientPart Name="Back" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
    <Look Name="Button"><ClientPart Name="Button" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
    <Look Name="Label"><ClientPart Name="Label" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
    <Look Name="Popup"><ClientPart Name="Popup" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
  </Looks>
  <LookLists>
    <LookList Name="Back" NumLooks="1"><Look Name="Back" Index="0"/></LookList>
    <LookList Name="Button" NumLooks="1"><Look Name="Button" Index="0"/></LookList>
    <LookList Name="Label" NumLooks="1"><Look Name="Label" Index="0"/></LookList>
    <LookList Name="Popup" NumLooks="1"><Look Name="Popup" Index="0"/></LookList>
  </LookLists>
  <Skins>
    <Skin Name="Skin1">
      <SubControl Class="Test.Drawn" Name="mainControl" XPositionAbs="60" YPositionAbs="50" XSizeAbs="320" YSizeAbs="200">
        <Skin Name="main" LookList="Back">
          <SubControl Class="Test.Drawn" Name="button" XPositionAbs="20" YPositionAbs="20" XSizeAbs="100" YSizeAbs="30">
            <Skin Name="button" LookList="Button"/>
          </SubControl>
          <SubControl Class="Test.Drawn" Name="label" XPositionAbs="20" YPositionAbs="80" XSizeAbs="200" YSizeAbs="24">
            <Skin Name="label" LookList="Label"/>
          </SubControl>
        </Skin>
      </SubControl>
      <SubControl Class="Test.Drawn" Name="popup" XPositionAbs="30" YPositionAbs="40" XSizeAbs="120" YSizeAbs="90">
        <Skin Name="popup" LookList="Popup"/>
      </SubControl>
    </Skin>
  </Skins>
</Document>
)";

// Opens a connection of its own (from DISPLAY), reads the window's area from the X server row by
// row and masks each pixel to 24 bits; the result is empty when no display opens and stays empty
// when XGetImage fails.
std::vector<uint32_t> ReadPixels(unsigned long window, int width, int height)
{
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    if (XImage* image =
            XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap))
    {
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                pixels.push_back(uint32_t(XGetPixel(image, col, row)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

// What one window shows, read back once.
struct Shot
{
    // Takes the size from the native window at the moment of the shot and saves a screenshot under
    // `name` alongside the pixels.
    Shot(OSWindow* window, const char* name)
    {
        window->GetNativeWindow()->GetClientSize(width, height);
        pixels = ReadPixels(window->GetNativeWindow()->GetX11WindowId(), width, height);
        VX::Test::Screenshot(name, pixels, width, height);
    }
    // Row-major lookup: in a 320-wide shot, (5, 5) is index 5 * 320 + 5 = 1605. Out of range, or
    // when the read-back failed and the size does not match, it gives 0xFFFFFFFF, which no masked
    // pixel can equal.
    uint32_t At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && pixels.size() == size_t(width) * size_t(height)
                   ? pixels[size_t(y) * size_t(width) + size_t(x)]
                   : 0xFFFFFFFFu;
    }
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

class GLApplicationX11 : public ::testing::Test
{
protected:
    // Writes the skin and two string files into a temporary folder, loads them through a control
    // factory and gives that factory to the application.
    void SetUp() override
    {
        VX_REQUIRE_X11();
        source = Platform::GetEventSource();
        ASSERT_TRUE(source);
        for (const auto& [name, text] :
             {std::pair<const char*, const char*>{"Skins.xml", TestSkin},
              {"StringTables.xml", "<Document><Application Name=\"Tidewell\"/></Document>"},
              {"FrameworkStrings.xml", "<Document/>"}})
            std::ofstream(folder.Path() + "/" + name) << text;
        const RCPtr<LControlFactory> factory = LControlFactory::Create(String(u"Tidewell"));
        ASSERT_EQ(factory->LoadSkinsAndStrings(String(folder.Path().c_str()), 0x0409), S_OK)
            << factory->GetLastLoadError();
        app = RCPtr<LGLTestApplication>(new LGLTestApplication(RCPtr<LRefCountedObject>(factory.Get())));
        // No factory is given here, unlike the road fixture, so the windows are real ones taken
        // from the event source.
        windows = std::make_unique<LApplicationWindows>(nullptr, source);
        services = std::make_unique<LWindowControlServices>(*windows);
        services->RegisterControlType(String(u"Test.Drawn"), &CreateControlOfClass<DrawnControl>);
        app->SetWindowRoad(windows.get());
        ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    }

    // `top` is released first so no control is held past its window; `app` is checked because a
    // failed assertion in SetUp can return before it is set.
    void TearDown() override
    {
        top = nullptr;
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
        // Waits up to 10 for events, then calls OnIdle with 0, 1, 2 and so on until it returns
        // false.
        windows->PumpEvents(10);
        for (int32_t count = 0; app->OnIdle(count); ++count)
        {
        }
    }
    void RunFor(int32_t passes)
    {
        for (int32_t i = 0; i < passes; ++i)
            Step();
    }
    // Runs the loop until the program's state says so (never the screen), up to 10 s.
    bool RunUntil(const std::function<bool()>& done)
    {
        // The condition is checked before each step, so a condition already met runs no step; on
        // timeout it returns false instead of failing.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Step();
        }
        return true;
    }
    DrawnControl* Find(const char* name)
    {
        // Null when no child has that name as a DrawnControl.
        return dynamic_cast<DrawnControl*>(top->FindChild(String(name)).Get());
    }

    // The main window with the application's renderer kind, shown: showing it maps it (SDL waits
    // for that) and paints it once.
    void Open()
    {
        // The control is made and `top` taken before the window is shown; after showing, the X
        // window id must exist, and five passes let the first paint through.
        ASSERT_EQ(app->CreateMainWindow(app->GetRendererType()), S_OK);
        ASSERT_EQ(app->CreateMainControl(), S_OK);
        main = windows->GetMainWindow();
        ASSERT_TRUE(main);
        top = main->GetRootWindow()->GetRootControl();
        app->ShowMainWindow();
        ASSERT_NE(main->GetNativeWindow()->GetX11WindowId(), 0u);
        RunFor(5);
    }

    Platform::IEventSource* source = nullptr;
    RCPtr<LGLTestApplication> app;
    std::unique_ptr<LApplicationWindows> windows;
    std::unique_ptr<LWindowControlServices> services;
    TestSupport::TempFolder folder;
    OSWindow* main = nullptr;
    RCPtr<LControl> top;
};

TEST_F(GLApplicationX11, MainWindowIsDrawnWithTheOpenGLRenderer)
{
    Open();
    ASSERT_TRUE(main->GetRenderer());
    EXPECT_EQ(main->GetRenderer()->GetRendererType(), RendererTypeOpenGL);
    EXPECT_TRUE(dynamic_cast<LGLRenderContextInfo*>(main->GetRenderContext().Get()));
    // At least one paint has happened by the end of Open.
    EXPECT_GE(main->GetPaintCount(), 1);
    const Shot shot(main, "gl_app_main");
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    EXPECT_EQ(shot.At(5, 5), Background) << std::hex << shot.At(5, 5);
    EXPECT_EQ(shot.At(25, 25), ButtonColor) << std::hex << shot.At(25, 25);
    // The button spans x 20 to 119 and y 20 to 49 (20 + 100 - 1, 20 + 30 - 1): (119, 49) is its
    // last pixel and (120, 50) the first beyond it.
    EXPECT_EQ(shot.At(119, 49), ButtonColor);
    EXPECT_EQ(shot.At(120, 50), Background);
    // The label spans x 20 to 219 and y 80 to 103, so (200, 95) is inside it.
    EXPECT_EQ(shot.At(200, 95), LabelColor);
    EXPECT_EQ(shot.At(319, 199), Background);
    // The cairo renderer presents pictures; nothing went that way.
    EXPECT_EQ(main->GetSurface()->GetPresentCount(), 0);
}

TEST_F(GLApplicationX11, AChangeIsDrawnAndTheRestKept)
{
    Open();
    DrawnControl* label = Find("label");
    DrawnControl* button = Find("button");
    ASSERT_TRUE(label && button);
    // Baselines taken after Open has painted, so only the paint caused by the move is compared.
    const int32_t buttonDraws = button->draws;
    const int32_t paints = main->GetPaintCount();
    // The label moves: only its old and new places are drawn again, into the kept drawing.
    label->SetRect(PointT<double>(20, 150), PointT<double>(200, 24));
    // Waits both for a new paint and for no update still pending, so the shot sees the finished
    // drawing.
    ASSERT_TRUE(RunUntil([&] { return main->GetPaintCount() > paints && !main->IsUpdatePending(); }));
    // The button is outside the label's old and new places, so it is not drawn again.
    EXPECT_EQ(button->draws, buttonDraws);
    const Shot shot(main, "gl_app_changed");
    EXPECT_EQ(shot.At(200, 95), Background);
    // At y 150 the label spans y 150 to 173, so (200, 160) is now label and (200, 95) background.
    EXPECT_EQ(shot.At(200, 160), LabelColor);
    EXPECT_EQ(shot.At(25, 25), ButtonColor) << "what was not drawn again is kept";
}

TEST_F(GLApplicationX11, ExposedWindowShowsItsDrawingAgainWithoutPainting)
{
    Open();
    DrawnControl* button = Find("button");
    ASSERT_TRUE(button);
    const int32_t paints = main->GetPaintCount();
    const int32_t draws = button->draws;
    int32_t ox = 0, oy = 0;
    // The cover is placed at the client origin so it hides the window's top-left corner, over the
    // button.
    main->GetNativeWindow()->GetClientOrigin(ox, oy);
    // Another window covers ours and goes; the X server keeps nothing of what was under it.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    XSetWindowAttributes attributes{};
    // override_redirect keeps a window manager from moving or decorating the cover, so it lies
    // where asked.
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFFFFFF;
    const ::Window cover =
        XCreateWindow(display, DefaultRootWindow(display), ox, oy, 150, 150, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    // Each sync makes the map and the destroy reach the server before the next step.
    XSync(display, False);
    XDestroyWindow(display, cover);
    XSync(display, False);
    XCloseDisplay(display);
    // The server sent the expose before it answered the sync: a few passes take it in.
    RunFor(5);
    const Shot shot(main, "gl_app_exposed");
    EXPECT_EQ(shot.At(25, 25), ButtonColor) << std::hex << shot.At(25, 25);
    EXPECT_EQ(shot.At(5, 5), Background) << std::hex << shot.At(5, 5);
    EXPECT_EQ(shot.At(140, 140), Background) << std::hex << shot.At(140, 140);
    // Equal paint counts show the exposed area was filled from the kept drawing, not by painting
    // again.
    EXPECT_EQ(main->GetPaintCount(), paints) << "the kept drawing is shown, nothing is drawn";
    EXPECT_EQ(button->draws, draws);
}

TEST_F(GLApplicationX11, ResizedWindowIsDrawnWholeAtItsNewSize)
{
    Open();
    const int32_t paints = main->GetPaintCount();
    int32_t ox = 0, oy = 0;
    main->GetNativeWindow()->GetClientOrigin(ox, oy);
    // The native window is resized directly, so the framework hears of it only through the
    // server's events.
    main->GetNativeWindow()->SetClientRect(ox, oy, 400, 260);
    // The new size reaches the root control through events; waiting on its width avoids racing the
    // server.
    ASSERT_TRUE(RunUntil([&] { return top->GetRect().width == 400; }));
    RunFor(5);
    // Exactly one paint for the resize.
    EXPECT_EQ(main->GetPaintCount(), paints + 1);
    EXPECT_EQ(main->GetRenderContext()->GetViewport(), RectT<int32_t>(0, 0, 400, 260));
    const Shot grown(main, "gl_app_grown");
    ASSERT_EQ(grown.width, 400);
    // (390, 250) lies only inside the grown area, so background there means the whole window was
    // drawn at the new size.
    EXPECT_EQ(grown.At(390, 250), Background) << std::hex << grown.At(390, 250);
    EXPECT_EQ(grown.At(25, 25), ButtonColor);
    EXPECT_EQ(grown.At(200, 95), LabelColor);
    // Smaller again: the drawing still starts at the window's top-left corner.
    main->GetNativeWindow()->SetClientRect(ox, oy, 330, 210);
    ASSERT_TRUE(RunUntil([&] { return top->GetRect().width == 330; }));
    RunFor(5);
    const Shot shrunk(main, "gl_app_shrunk");
    ASSERT_EQ(shrunk.width, 330);
    EXPECT_EQ(shrunk.At(25, 25), ButtonColor) << std::hex << shrunk.At(25, 25);
    EXPECT_EQ(shrunk.At(119, 49), ButtonColor);
    // (325, 205) is near the bottom-right of the 330 x 210 window.
    EXPECT_EQ(shrunk.At(325, 205), Background);
}

// A further window shares the main window's renderer, and so its one GL context: each window
// shows its own drawing, before and after the other draws, and closing it leaves the main window
// drawing on.
TEST_F(GLApplicationX11, FurtherWindowSharesTheRendererAndClosesCleanly)
{
    Open();
    // The popup is a top-level skin control, made outside the main control's tree.
    const RCPtr<LControl> popup = windows->CreateControl(String(u"popup"));
    ASSERT_TRUE(popup);
    const VXRESULT index = windows->CreateWindow(popup, true, false, false);
    // Index 1: the main window holds index 0.
    ASSERT_EQ(index, 1);
    OSWindow* second = windows->GetWindows().at(1);
    // Both windows hold the very same renderer object, compared by pointer.
    EXPECT_EQ(second->GetRenderer().Get(), main->GetRenderer().Get());
    ASSERT_TRUE(RunUntil([&] { return second->GetPaintCount() > 0 && !second->IsUpdatePending(); }));
    RunFor(5);
    {
        const Shot shot(second, "gl_app_second");
        // 120 x 90 is the popup's size in the skin; (119, 89) is its last pixel.
        ASSERT_EQ(shot.width, 120);
        EXPECT_EQ(shot.At(5, 5), PopupColor) << std::hex << shot.At(5, 5);
        EXPECT_EQ(shot.At(119, 89), PopupColor);
    }
    // The main window draws after it: into its own window, not the other.
    DrawnControl* label = Find("label");
    ASSERT_TRUE(label);
    const int32_t paints = main->GetPaintCount();
    label->SetRect(PointT<double>(20, 150), PointT<double>(200, 24));
    ASSERT_TRUE(RunUntil([&] { return main->GetPaintCount() > paints && !main->IsUpdatePending(); }));
    {
        const Shot shot(main, "gl_app_main_after_second");
        EXPECT_EQ(shot.At(200, 160), LabelColor);
        EXPECT_EQ(shot.At(200, 95), Background);
        // Read after the main window drew, to show that drawing did not land in the popup.
        const Shot other(second, "gl_app_second_after_main");
        EXPECT_EQ(other.At(5, 5), PopupColor) << std::hex << other.At(5, 5);
        EXPECT_EQ(other.At(60, 40), PopupColor);
    }
    // The window manager's close button closes the further window.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    // A window manager's close request to the popup's X window.
    TestSupport::SendCloseMessage(display, second->GetNativeWindow()->GetX11WindowId());
    XCloseDisplay(display);
    // The popup has gone from the windows' list only once this count is 1.
    ASSERT_TRUE(RunUntil([&] { return windows->GetWindows().size() == 1; }));
    const int32_t before = main->GetPaintCount();
    // The label goes back to y 80, so (200, 95) is label again and (200, 160) background.
    label->SetRect(PointT<double>(20, 80), PointT<double>(200, 24));
    ASSERT_TRUE(RunUntil([&] { return main->GetPaintCount() > before && !main->IsUpdatePending(); }));
    const Shot shot(main, "gl_app_main_after_close");
    EXPECT_EQ(shot.At(200, 95), LabelColor);
    EXPECT_EQ(shot.At(200, 160), Background);
}

TEST_F(GLApplicationX11, CloseButtonEndsTheProgramAndItsWindow)
{
    Open();
    const unsigned long xid = main->GetNativeWindow()->GetX11WindowId();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    TestSupport::SendCloseMessage(display, xid);
    XCloseDisplay(display);
    // The close request reaches the application as an exit; waiting ends once the main window has
    // gone.
    ASSERT_TRUE(RunUntil([&] { return !windows->HasMainWindow(); }));
    EXPECT_TRUE(app->IsQuitPosted());
    // Drops the reference to the root control of the window that is gone.
    top = nullptr;
    // The window is gone from the X server too.
    display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    XWindowAttributes attributes{};
    // Ignores X errors so that asking about a destroyed window only returns 0, instead of the
    // process being ended by Xlib's default handler.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Status found = XGetWindowAttributes(display, xid, &attributes);
    // The sync makes any error arrive while the quiet handler is still installed.
    XSync(display, False);
    XSetErrorHandler(nullptr);
    XCloseDisplay(display);
    // XGetWindowAttributes returns 0 when the server no longer knows the window.
    EXPECT_EQ(found, 0);
}

// A window that cannot have an OpenGL context leaves nothing behind: the renderer's error reaches
// the caller and the window is gone.
TEST_F(GLApplicationX11, MainWindowWithoutAContextLeavesNoWindow)
{
    // Windows made by this factory never get OpenGL, so a GL renderer cannot get its context on
    // them.
    auto plain = std::make_unique<LApplicationWindows>(
        [](const Platform::NativeWindowOptions& options)
        {
            Platform::NativeWindowOptions without = options;
            without.openGL = false;
            return Platform::CreateNativeWindow(without);
        },
        source);
    app->SetWindowRoad(plain.get());
    // The renderer's error is expected to reach the caller as std::runtime_error, with no window
    // left in the list.
    EXPECT_THROW(app->CreateMainWindow(RendererTypeOpenGL), std::runtime_error);
    EXPECT_FALSE(plain->HasMainWindow());
    EXPECT_TRUE(plain->GetWindows().empty());
    // The fixture's windows go back in before `plain` is destroyed, so TearDown detaches and shuts
    // down over the windows it made.
    app->SetWindowRoad(windows.get());
}

} // namespace GLApplicationTest
