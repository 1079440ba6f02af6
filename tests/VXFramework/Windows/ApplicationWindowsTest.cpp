// The application's windows: main window from the main control's layout, its placement, exit
// requests through CanExit, further and modal windows.
#include "SkinTestSupport.h"
#include "WindowsTestSupport.h"

#include "Support/TempFolder.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/SystemFont.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>

#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

using namespace WindowsTest;
using Type = Platform::WindowEvent::Type;

class ApplicationWindows : public RoadFixture
{
};

TEST(WindowFrame, ResizableRuleFollowsTheMainControlsLimits)
{
    struct Case
    {
        const char* what;
        std::function<void(LLayoutDescriptor&)> limits;
        bool resizable;
        bool maximizable;
    } cases[] = {
        {"no minimum, no maximum", [](LLayoutDescriptor&) {}, true, true},
        {"minimum equals maximum",
         [](LLayoutDescriptor& l)
         {
             l.m_xMinSizeAbs = l.m_xMaxSizeAbs = 400;
             l.m_yMinSizeAbs = l.m_yMaxSizeAbs = 300;
         },
         false, false},
        {"no minimum, an absolute maximum width", [](LLayoutDescriptor& l) { l.m_xMaxSizeAbs = 800; }, true,
         false},
        {"minimum below maximum",
         [](LLayoutDescriptor& l)
         {
             l.m_xMinSizeAbs = 200;
             l.m_xMaxSizeAbs = 800;
         },
         true, false},
        {"a minimum and no maximum", [](LLayoutDescriptor& l) { l.m_yMinSizeAbs = 100; }, true, true},
        {"every limit relative to other controls",
         [](LLayoutDescriptor& l)
         {
             l.m_xMinSizeNamed = l.m_yMinSizeNamed = l.m_xMaxSizeNamed = l.m_yMaxSizeNamed = true;
             l.m_xMinSizeRel = 0.5f;
         },
         false, false},
    };
    for (const Case& c : cases)
    {
        const RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
        c.limits(*layout);
        const WindowFrame frame = MainWindowFrame(*layout);
        EXPECT_EQ(frame.resizable, c.resizable) << c.what;
        EXPECT_EQ(frame.maximizable, c.maximizable) << c.what;
    }
}

TEST(WindowPlacementRecord, ReadsOnlyWellFormedRecords)
{
    struct Case
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"10 20 640 480 0\n", true}, {"-30 -40 640 480 1", true},         {"", false},
        {"10 20 640", false},        {"10 20 640 480 0 7", false},        {"10 20 0 480 0", false},
        {"10 20 640 480 3", false},  {"10 20 640 999999999999 0", false}, {"99999999 20 640 480 0", false},
        {"x 20 640 480 0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::Parse(c.text).has_value(), c.valid) << c.text;
    WindowPlacement placement;
    placement.rect = RectT<int32_t>(-5, 7, 300, 200);
    placement.state = WindowPlacement::Maximized;
    const auto back = WindowPlacement::Parse(placement.Format());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rect, placement.rect);
    EXPECT_EQ(back->state, placement.state);
}

TEST(WindowPlacementRecord, WindowsStayOnTheDesktopAndInTheWorkArea)
{
    const RectT<int32_t> desktop(0, 0, 1280, 1024);
    EXPECT_EQ(KeepOnDesktop({100, 100, 3000, 2000}, desktop), RectT<int32_t>(0, 0, 1280, 1024));
    EXPECT_EQ(KeepOnDesktop({-50, -20, 400, 300}, desktop), RectT<int32_t>(0, 0, 400, 300));
    EXPECT_EQ(KeepOnDesktop({1200, 900, 400, 300}, desktop), RectT<int32_t>(880, 724, 400, 300));
    const RectT<int32_t> area(0, 30, 1280, 994);
    EXPECT_EQ(MoveIntoWorkArea({1100, 100, 400, 300}, area), RectT<int32_t>(880, 100, 400, 300));
    EXPECT_EQ(MoveIntoWorkArea({10, 0, 400, 300}, area), RectT<int32_t>(10, 30, 400, 300));
    // Larger than the area: aligned to its right and bottom.
    EXPECT_EQ(MoveIntoWorkArea({0, 0, 2000, 1200}, area), RectT<int32_t>(-720, -176, 2000, 1200));
}

TEST_F(ApplicationWindows, MainWindowTakesTitleSizeAndFrameFromTheMainControl)
{
    ASSERT_EQ(app->CreateMainWindow(1), S_OK);
    EXPECT_EQ(states.front()->title, Utf8(app->GetCompanyName()));
    ASSERT_EQ(app->CreateMainControl(), S_OK);
    app->ShowMainWindow();
    main = windows->GetMainWindow();
    mainState = states.front();
    top = RCPtr<RecordingControl>(
        dynamic_cast<RecordingControl*>(main->GetRootWindow()->GetRootControl().Get()));
    ASSERT_TRUE(top);
    // The main control's text is the window's title.
    top->SetText(String(u"Tidewell Updater"));
    EXPECT_EQ(mainState->title, "Tidewell Updater");
    EXPECT_EQ(mainState->width, 400);
    EXPECT_EQ(mainState->height, 300);
    EXPECT_TRUE(mainState->resizable);
    // No maximum size: the frame has every box.
    EXPECT_TRUE(mainState->options.systemMenu);
    EXPECT_TRUE(mainState->options.minimizeBox);
    EXPECT_TRUE(mainState->options.maximizeBox);
    EXPECT_TRUE(mainState->visible);
    EXPECT_EQ(top->GetRect(), RectT<double>(0, 0, 400, 300));
    EXPECT_EQ(services->GetRenderer().Get(), main->GetRenderer().Get());
}

TEST_F(ApplicationWindows, MissingMainControlOrWindowIsAnError)
{
    descriptors.erase("mainControl");
    try
    {
        app->CreateMainWindow(1);
        FAIL() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("Null Pointer : Invalid Control Name"), std::string::npos);
    }
    descriptors["mainControl"] = ControlTest::Build(MainSpec(nullptr));
    failNextWindow = true;
    EXPECT_EQ(app->CreateMainWindow(1), E_FAIL);
    EXPECT_FALSE(windows->HasMainWindow());
}

TEST_F(ApplicationWindows, StoredPlacementIsKeptOnTheDesktopAndWrittenAtClose)
{
    TestSupport::TempFolder folder;
    const std::string file = folder.Path() + "/placement";
    windows->SetPlacementFile(file);
    {
        std::ofstream out(file);
        out << "-200 100 5000 4000 1\n";
    }
    OpenMainWindow();
    // Too large and minimised: cut to the work area, restored, and moved onto it.
    EXPECT_EQ(mainState->x, 0);
    EXPECT_EQ(mainState->y, 0);
    EXPECT_EQ(mainState->width, 1280);
    EXPECT_EQ(mainState->height, 1024);
    main->SetClientRect(RectT<int32_t>(30, 40, 420, 310));
    windows->CloseMainWindow();
    EXPECT_FALSE(windows->GetMainWindow()) << "no pointer to a closed main window";
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "30 40 420 310 0\n");
}

TEST_F(ApplicationWindows, DamagedPlacementIsIgnored)
{
    TestSupport::TempFolder folder;
    const std::string file = folder.Path() + "/placement";
    windows->SetPlacementFile(file);
    {
        std::ofstream out(file);
        out << "garbage \x01\x02 record";
    }
    OpenMainWindow();
    EXPECT_EQ(mainState->x, 50);
    EXPECT_EQ(mainState->y, 40);
    EXPECT_EQ(mainState->width, 400);
}

// What a record or its temporary file may be instead of a file of ours: none of them is read,
// followed or written through; the start and the close never wait on one.
TEST_F(ApplicationWindows, PlacementRecordIsNeverAPipeALinkOrAnotherFile)
{
    TestSupport::TempFolder folder;
    const std::string file = folder.File("WP");
    const std::string victim = folder.File("victim");
    const std::string valid = "300 200 420 310 0\n";
    const auto readAll = [](const std::string& path)
    {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    struct Case
    {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a FIFO as the record", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"the record links to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0); }},
        {"the record links to another file", [&] { ASSERT_EQ(::symlink(victim.c_str(), file.c_str()), 0); }},
        {"a FIFO as the temporary file", [&] { ASSERT_EQ(::mkfifo((file + ".new").c_str(), 0600), 0); }},
        {"the temporary file links to another file",
         [&] { ASSERT_EQ(::symlink(victim.c_str(), (file + ".new").c_str()), 0); }},
        {"a record larger than any placement",
         [&] { std::ofstream(file) << valid << std::string(64 * 1024, ' '); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        std::filesystem::remove(file + ".new");
        // The other file holds a good record: it must be neither taken nor written over.
        std::ofstream(victim) << valid;
        c.plant();
        windows->SetPlacementFile(file);
        ASSERT_EQ(app->CreateMainWindow(1), S_OK);
        const auto state = states.back();
        // The default place, not the other file's record.
        EXPECT_EQ(state->x, 50);
        EXPECT_EQ(state->y, 40);
        EXPECT_EQ(state->width, 400);
        windows->GetMainWindow()->SetClientRect(RectT<int32_t>(30, 40, 420, 310));
        windows->CloseMainWindow();
        EXPECT_EQ(readAll(victim), valid);
        // The record is now a file of ours with the window's place.
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(readAll(file), "30 40 420 310 0\n");
    }
    // Nothing but the record, the planted names and the other file is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "WP" || name == "WP.new" || name == "victim") << name;
    }
}

// A folder another user can change (writable by others, sticky or not) is not trusted with the
// record: nothing is read from it and nothing written into it.
TEST_F(ApplicationWindows, PlacementRecordIsNotKeptInAFolderOthersCanWrite)
{
    TestSupport::TempFolder base;
    for (const auto mode :
         {std::filesystem::perms::all, std::filesystem::perms::all | std::filesystem::perms::sticky_bit,
          std::filesystem::perms::owner_all | std::filesystem::perms::group_all})
    {
        const std::string folder = base.File("shared" + std::to_string(int(mode)));
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, mode);
        const std::string file = folder + "/WP";
        std::ofstream(file) << "300 200 420 310 0\n";
        windows->SetPlacementFile(file);
        ASSERT_EQ(app->CreateMainWindow(1), S_OK);
        EXPECT_EQ(states.back()->x, 50) << int(mode);
        EXPECT_EQ(states.back()->y, 40) << int(mode);
        windows->GetMainWindow()->SetClientRect(RectT<int32_t>(30, 40, 420, 310));
        windows->CloseMainWindow();
        std::ifstream in(file);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                  "300 200 420 310 0\n")
            << int(mode);
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            1)
            << int(mode);
    }
}

// A write that fails (here the file-size limit, as a full disk would) keeps the old record and
// leaves no temporary file behind.
TEST_F(ApplicationWindows, FailedPlacementWriteLeavesTheOldRecordAndNoTemporaryFile)
{
    TestSupport::TempFolder folder;
    const std::string file = folder.File("WP");
    std::ofstream(file) << "300 200 420 310 0\n";
    windows->SetPlacementFile(file);
    OpenMainWindow();
    main->SetClientRect(RectT<int32_t>(30, 40, 420, 310));
    struct rlimit before
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = before;
    tight.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    windows->CloseMainWindow();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    std::ifstream in(file);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "300 200 420 310 0\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ApplicationWindows, CloseBoxAndQuitAreRefusedWhileTheProgramCannotEnd)
{
    OpenMainWindow();
    app->canExit = false;
    Send(main, Event(Type::CloseRequest));
    app->ProcessIdle(true);
    windows->OnWindowEvent(Event(Type::Quit));
    app->ProcessIdle(true);
    EXPECT_TRUE(windows->HasMainWindow());
    EXPECT_TRUE(mainState->alive);
    EXPECT_FALSE(app->IsExiting());
    app->canExit = true;
    Send(main, Event(Type::CloseRequest));
    app->ProcessIdle(true);
    EXPECT_FALSE(windows->HasMainWindow());
    EXPECT_FALSE(mainState->alive);
    EXPECT_TRUE(app->IsQuitPosted());
}

// The boxes a further window asks for reach its native window; any box brings the window menu,
// a modal window's boxes are in ModalWindows below.
TEST_F(ApplicationWindows, FurtherWindowsTakeTheBoxesTheyAskFor)
{
    OpenMainWindow();
    struct Case
    {
        bool systemMenu, minimizeBox, maximizeBox;
        bool menuShown;
    } cases[] = {{false, false, false, false},
                 {true, false, false, true},
                 {false, true, false, true},
                 {false, false, true, true},
                 {true, true, true, true}};
    for (const Case& c : cases)
    {
        const RCPtr<LControl> dialog = windows->CreateControl(String(u"dialog"));
        ASSERT_GE(windows->CreateWindow(dialog, c.systemMenu, c.minimizeBox, c.maximizeBox), 1);
        const Platform::NativeWindowOptions& made = states.back()->options;
        const std::string what =
            std::to_string(c.systemMenu) + std::to_string(c.minimizeBox) + std::to_string(c.maximizeBox);
        EXPECT_EQ(made.systemMenu, c.menuShown) << what;
        EXPECT_EQ(made.minimizeBox, c.minimizeBox) << what;
        EXPECT_EQ(made.maximizeBox, c.maximizeBox) << what;
        windows->GetWindows().back()->GetRootWindow()->RequestClose(0);
        app->ProcessIdle(true);
    }
}

TEST_F(ApplicationWindows, WindowsThatCloseInTheirOwnStepAreGoneSafely)
{
    OpenMainWindow();
    const RCPtr<LControl> first = windows->CreateControl(String(u"dialog"));
    const RCPtr<LControl> second = windows->CreateControl(String(u"dialog"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(windows->CreateWindow(first, true, false, false), 1);
    EXPECT_EQ(windows->CreateWindow(second, true, false, false), 2);
    ASSERT_EQ(windows->GetWindows().size(), 3u);
    // Both ask to close; each ends during its own step, the loop over the windows goes on.
    windows->GetWindows()[1]->GetRootWindow()->RequestClose(0);
    windows->GetWindows()[2]->GetRootWindow()->RequestClose(0);
    app->ProcessIdle(true);
    EXPECT_EQ(windows->GetWindows().size(), 1u);
    EXPECT_FALSE(states[1]->alive);
    EXPECT_FALSE(states[2]->alive);
    // An accepted exit closes the others first, then the main window.
    const RCPtr<LControl> third = windows->CreateControl(String(u"dialog"));
    EXPECT_EQ(windows->CreateWindow(third, true, false, false), 1);
    LNotificationCenterManager::GetApplicationCenter()->Post(LNotification::Create(u"NID_APP_EXIT_REQ"));
    app->ProcessIdle(true);
    app->ProcessIdle(true);
    EXPECT_TRUE(windows->GetWindows().empty());
}

class ScriptedSource : public Platform::IEventSource
{
public:
    int32_t Pump(uint32_t timeout) override
    {
        ++pumps;
        timeouts.push_back(timeout);
        if (pumps > 100)
            throw std::logic_error("the modal loop never ended");
        if (script)
            script(pumps);
        return 0;
    }
    void SetApplicationSink(Platform::IWindowEventSink* given) override { sink = given; }
    void Wake() override {}
    std::function<void(int)> script;
    int pumps = 0;
    std::vector<uint32_t> timeouts;
    Platform::IWindowEventSink* sink = nullptr;
};

// The windows over an event source that runs a script at each pump.
class ModalWindows : public ApplicationWindows
{
protected:
    void UseScriptedSource()
    {
        MakeWindows(&source, nullptr);
        OpenMainWindow();
    }
    void MakeWindows(Platform::IEventSource* given, LApplicationWindows::EventSourceFinder findSource)
    {
        app->SetWindowRoad(nullptr);
        services = nullptr;
        windows = nullptr;
        windows = std::make_unique<LApplicationWindows>(
            [this](const Platform::NativeWindowOptions& options) -> std::unique_ptr<Platform::INativeWindow>
            {
                auto state = std::make_shared<FakeNativeWindow::State>();
                states.push_back(state);
                return std::make_unique<FakeNativeWindow>(options, state);
            },
            given, std::move(findSource));
        services = std::make_unique<LWindowControlServices>(*windows);
        services->RegisterControlType(String(u"Test.Recording"), &CreateControlOfClass<RecordingControl>);
        windows->SetDescriptorLookup([this](const String& name) { return descriptors[Utf8(name)]; });
        app->SetWindowRoad(windows.get());
    }
    ScriptedSource source;
};

// A modal window has its window menu when asked, never a minimise or a maximise box.
TEST_F(ModalWindows, ModalWindowHasNoMinimiseOrMaximiseBox)
{
    UseScriptedSource();
    for (const bool systemMenu : {true, false})
    {
        const RCPtr<LControl> dialog = windows->CreateControl(String(u"dialog"));
        source.script = [&](int) { windows->GetWindows().back()->GetRootWindow()->RequestClose(3); };
        EXPECT_EQ(windows->RunModalWindow(dialog, systemMenu), 3);
        const Platform::NativeWindowOptions& made = states.back()->options;
        EXPECT_EQ(made.systemMenu, systemMenu);
        EXPECT_FALSE(made.minimizeBox);
        EXPECT_FALSE(made.maximizeBox);
        EXPECT_FALSE(made.resizable);
    }
}

TEST_F(ModalWindows, ModalWindowBlocksTheOthersAndEndsWithItsResult)
{
    UseScriptedSource();
    const RCPtr<LControl> dialog = windows->CreateControl(String(u"dialog"));
    bool blocked = false;
    source.script = [&](int pump)
    {
        OSWindow* modal = windows->GetWindows().back();
        if (pump == 1)
        {
            // A click on the main window while the dialog runs reaches nothing.
            Mouse(Type::ButtonDown, 20, 20);
            Mouse(Type::ButtonUp, 20, 20);
            blocked = button->clicks == 0 && windows->IsModalRunning() && modal->IsModal();
        }
        if (pump == 3)
            modal->GetRootWindow()->RequestClose(7);
    };
    EXPECT_EQ(windows->RunModalWindow(dialog, true), 7);
    EXPECT_TRUE(blocked);
    EXPECT_EQ(windows->GetWindows().size(), 1u);
    EXPECT_FALSE(windows->IsModalRunning());
    EXPECT_FALSE(states.back()->alive);
    EXPECT_EQ(states.back()->modalFor, main->GetNativeWindow());
    // An accepted exit while a dialog runs marks the dialog to close: it ends with 0 at the
    // modal loop's next idle pass.
    const RCPtr<LControl> another = windows->CreateControl(String(u"dialog"));
    source.pumps = 0;
    source.script = [&](int pump)
    {
        if (pump == 2)
            LNotificationCenterManager::GetApplicationCenter()->Post(
                LNotification::Create(u"NID_APP_EXIT_REQ"));
    };
    EXPECT_EQ(windows->RunModalWindow(another, true), 0);
    EXPECT_TRUE(windows->GetWindows().empty());
}

TEST_F(ModalWindows, ModalWindowEndsTheOrdinaryWayWhenTheLoopQuits)
{
    UseScriptedSource();
    // The loop is told to quit while a dialog runs: the dialog ends with -1 and is gone as well,
    // its owner taking input again.
    const RCPtr<LControl> another = windows->CreateControl(String(u"dialog"));
    source.pumps = 0;
    source.script = [&](int pump)
    {
        if (pump == 2)
            app->PostQuitMessage(0);
    };
    EXPECT_EQ(windows->RunModalWindow(another, true), -1);
    EXPECT_EQ(windows->GetWindows().size(), 1u);
    EXPECT_FALSE(windows->IsModalRunning());
    EXPECT_TRUE(windows->AcceptsInput(main));
}

// The road was made while the window system could not start (no queue then); its first window
// started it. From then on the loop's waits are the queue's, with their time-outs, and the window
// system's own events (a quit) reach the road: a loop without them would only run its idle passes,
// never wait and never read the window's input.
TEST_F(ModalWindows, RoadMadeBeforeTheWindowSystemRanTakesItsQueueWithTheFirstWindow)
{
    Platform::IEventSource* running = nullptr;
    int asked = 0;
    MakeWindows(nullptr,
                [&]
                {
                    ++asked;
                    return running;
                });
    EXPECT_EQ(windows->PumpEvents(Platform::WaitForever), 0);
    running = &source;
    EXPECT_EQ(asked, 0);
    OpenMainWindow();
    EXPECT_EQ(asked, 1);
    // Without the queue the dialog below would never see its close.
    ASSERT_EQ(source.sink, windows.get());
    windows->PumpEvents(Platform::WaitForever);
    app->WaitForWork(true);
    EXPECT_EQ(source.timeouts,
              (std::vector<uint32_t>{Platform::WaitForever, Platform::WindowTickMilliseconds}));
    // Asked once: further windows keep the queue it gave.
    const RCPtr<LControl> dialog = windows->CreateControl(String(u"dialog"));
    source.script = [&](int) { windows->GetWindows().back()->GetRootWindow()->RequestClose(5); };
    EXPECT_EQ(windows->RunModalWindow(dialog, true), 5);
    EXPECT_EQ(asked, 1);
    source.sink->OnWindowEvent(Event(Type::Quit));
    app->ProcessIdle(true);
    EXPECT_TRUE(app->IsQuitPosted());
}

TEST_F(ApplicationWindows, SkinSwitchTakesTheFontAndGivesEachWindowsControlTheNewSkin)
{
    OpenMainWindow();
    ASSERT_GE(windows->CreateWindow(windows->CreateControl(String(u"dialog")), true, false, false), 0);
    ASSERT_EQ(windows->GetWindows().size(), 2u);
    const RCPtr<LControl> ok =
        windows->GetWindows()[1]->GetRootWindow()->GetRootControl()->FindChild(String(u"ok"));
    ASSERT_TRUE(ok);
    // The new skin moves the main control's label and the dialog's button.
    Spec moved = MainSpec(mainLayout);
    moved.children[1] = Child("label", 10, 120, 200, 24, 2);
    descriptors["mainControl"] = ControlTest::Build(moved);
    Spec dialog = DialogSpec();
    dialog.children[0] = Child("ok", 40, 40, 60, 24, 1);
    descriptors["dialog"] = ControlTest::Build(dialog);
    LControlServices::Get().SetApplicationFont(nullptr);

    ASSERT_EQ(app->SetSkin(0), S_OK);
    // The same controls, laid out by the new skin.
    EXPECT_EQ(label->GetRect(), RectT<double>(10, 120, 200, 24));
    EXPECT_EQ(ok->GetRect(), RectT<double>(40, 40, 60, 24));
    String face;
    float size = 0;
    int32_t style = 0;
    ASSERT_EQ(GetSystemFont(face, size, style), S_OK);
    const RCPtr<LFont> font = LControlServices::Get().GetApplicationFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(Utf8(font->GetName()), Utf8(face));
    EXPECT_FLOAT_EQ(font->GetSize(), size);
}

// The skin chosen at start-up gives the application its font, whether the window road was
// connected before the start-up chose the skin or after.
TEST(SkinAtStartUp, SkinsFontBecomesTheApplicationsFontWhicheverComesFirst)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    ASSERT_EQ(VX::Test::ParseSkin(*factory, R"(<r><Skins><Skin Name="S" FontName="DejaVu Sans" FontSize="9" )"
                                            R"(FontStyle="0"/></Skins></r>)"),
              S_OK);
    for (const bool roadFirst : {true, false})
    {
        SCOPED_TRACE(roadFirst ? "road connected first" : "road connected after the start-up");
        const RCPtr<LRoadTestApplication> app(
            new LRoadTestApplication(RCPtr<LRefCountedObject>(factory.Get())));
        LApplicationWindows windows(nullptr, nullptr);
        LWindowControlServices services(windows);
        LControlServices::Get().SetApplicationFont(nullptr);
        if (roadFirst)
            app->SetWindowRoad(&windows);
        ASSERT_EQ(app->RunApplicationStartup(), S_OK);
        if (!roadFirst)
            app->SetWindowRoad(&windows);

        const RCPtr<LFont> font = LControlServices::Get().GetApplicationFont();
        ASSERT_TRUE(font);
        EXPECT_EQ(Utf8(font->GetName()), "DejaVu Sans");
        EXPECT_FLOAT_EQ(font->GetSize(), 9.0f);
        app->SetWindowRoad(nullptr);
        app->RunApplicationShutdown();
    }
}

TEST_F(ApplicationWindows, MessageBoxesBelongToTheMainWindow)
{
    EXPECT_EQ(windows->GetMessageBoxOwner(), nullptr);
    OpenMainWindow();
    ASSERT_GE(windows->CreateWindow(windows->CreateControl(String(u"dialog")), true, false, false), 0);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(windows->GetMessageBoxOwner(), static_cast<void*>(mainState.get()));
    windows->CloseMainWindow();
    EXPECT_EQ(windows->GetMessageBoxOwner(), nullptr);
}

TEST_F(ApplicationWindows, FreeStandingWindowNeedsADescriptor)
{
    OpenMainWindow();
    const RCPtr<LControl> bare(new ControlTest::TestControl(nullptr, String(u"bare")));
    EXPECT_THROW(windows->CreateWindow(bare, true, false, false), std::runtime_error);
    EXPECT_EQ(windows->CreateWindow(RCPtr<LControl>(), true, false, false), E_FAIL);
}

} // namespace

// The application's pointer queries answer from the active window, the last one that says so.
TEST_F(ApplicationWindows, ApplicationPointerComesFromTheLastActiveWindow)
{
    OpenMainWindow();
    ASSERT_GE(windows->CreateWindow(windows->CreateControl(String(u"dialog")), true, false, false), 0);
    ASSERT_EQ(states.size(), 2u);
    states[1]->focus = false;
    Mouse(Platform::WindowEvent::Type::MouseMove, 30, 45);
    Mouse(Platform::WindowEvent::Type::ButtonDown, 30, 45, 4);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_EQ(app->GetCursorPos(x, y), S_OK);
    EXPECT_EQ(x, mainState->x + 30);
    EXPECT_EQ(y, mainState->y + 45);
    EXPECT_EQ(app->GetMouseButtons(), 4);
    Mouse(Platform::WindowEvent::Type::ButtonUp, 30, 45, 4);
    EXPECT_EQ(app->GetMouseButtons(), 0);
    // The later window, once active, answers (its pointer as it last saw it, at its origin).
    states[1]->focus = true;
    ASSERT_EQ(app->GetCursorPos(x, y), S_OK);
    EXPECT_EQ(x, states[1]->x);
    EXPECT_EQ(y, states[1]->y);
}

TEST_F(ApplicationWindows, IdleRequestsOfAnyWindowsControlKeepTheLoopTicking)
{
    OpenMainWindow();
    EXPECT_FALSE(windows->HasIdleRequests());
    // Two requests of one control count once; the loop may sleep again when the last one goes.
    button->AddIdleRequest();
    button->AddIdleRequest();
    EXPECT_TRUE(windows->HasIdleRequests());
    button->RemoveIdleRequest();
    EXPECT_TRUE(windows->HasIdleRequests());
    button->RemoveIdleRequest();
    EXPECT_FALSE(windows->HasIdleRequests());
    // A closed control drops its requests.
    label->AddIdleRequest();
    EXPECT_TRUE(windows->HasIdleRequests());
    label->Close();
    EXPECT_FALSE(windows->HasIdleRequests());
}

TEST_F(ApplicationWindows, NextIdleTimeIsTheEarliestTimedWakeAndNowForAnUntimedRequest)
{
    const double infinity = std::numeric_limits<double>::infinity();
    OpenMainWindow();
    EXPECT_EQ(windows->GetNextIdleTime(), infinity);
    // Timed requests: the earliest wake time of any control; each still takes idle passes.
    button->SetIdleWakeTime(5.0);
    label->SetIdleWakeTime(2.0);
    EXPECT_TRUE(windows->HasIdleRequests());
    EXPECT_EQ(windows->GetNextIdleTime(), 2.0);
    // A second call moves the time: still one request.
    label->SetIdleWakeTime(7.0);
    EXPECT_EQ(label->GetIdleRequestCount(), 1);
    EXPECT_EQ(windows->GetNextIdleTime(), 5.0);
    // An untimed request beside a timed one wants every tick; giving it back does not drop the
    // timed one.
    label->AddIdleRequest();
    EXPECT_EQ(windows->GetNextIdleTime(), -infinity);
    label->RemoveIdleRequest();
    label->RemoveIdleRequest();
    EXPECT_EQ(windows->GetNextIdleTime(), 5.0);
    label->ClearIdleWakeTime();
    EXPECT_EQ(label->GetIdleRequestCount(), 0);
    EXPECT_EQ(windows->GetNextIdleTime(), 5.0);
    // A request that never wakes the loop itself; a closed control drops its timed request.
    label->SetIdleWakeTime(infinity);
    button->Close();
    EXPECT_TRUE(windows->HasIdleRequests());
    EXPECT_EQ(windows->GetNextIdleTime(), infinity);
    label->ClearIdleWakeTime();
    EXPECT_FALSE(windows->HasIdleRequests());
}

TEST_F(ModalWindows, WhatThePassesChangedIsPaintedBeforeTheLoopSleeps)
{
    UseScriptedSource();
    const auto state = states.back();
    main->InvalidateAll();
    ASSERT_TRUE(main->IsUpdatePending());
    bool paintedBeforeTheWait = false;
    source.script = [&](int)
    { paintedBeforeTheWait = !main->IsUpdatePending() && !state->presented.empty(); };
    state->presented.clear();
    windows->PumpEvents(Platform::WaitForever);
    EXPECT_TRUE(paintedBeforeTheWait);
}
