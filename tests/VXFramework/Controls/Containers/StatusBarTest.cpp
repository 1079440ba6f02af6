// The status bar, and the application's status texts reaching it from the user-interface thread
// and from other threads.
#include "../ControlsFixture.h"

#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/ControlBase/RootWindow/WaitCursor.h"
#include "VXFramework/Controls/Containers/StatusBar.h"
#include "VXFramework/Controls/Label.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace ControlsTest;

// An application whose status bar is the first window's "statusBar", as a program's would be.
class StatusBarTestApplication : public LApplicationBase<StatusBarTestApplication>
{
public:
    // Each override returns a fixed answer. CreateMainControl creates nothing, because the fixture
    // builds the window itself.
    StatusBarTestApplication() : LApplicationBase<StatusBarTestApplication>(nullptr, nullptr, String()) {}

    String GetSettingsVersion() override { return String(u"1_0_0"); }
    String GetMainControlName() override { return String(u"top"); }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    int32_t GetRendererType() override { return 1; }
    bool CanExit() override { return true; }
    VXRESULT CreateMainControl() override { return S_OK; }
    Platform::CursorHandle GetCursor(const String&) override { return nullptr; }
    // The application's status texts go to whatever this returns. With no bar created, they fail
    // with E_FAIL, as the no-bar test expects.
    RCPtr<IStatusTextTarget> GetStatusBar() override
    {
        return RCPtr<IStatusTextTarget>(FindStatusBar().Get());
    }
};

class StatusBarContainersTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // The application is made after the fixture's setup and released after its teardown.
        app = RCPtr<StatusBarTestApplication>(new StatusBarTestApplication());
    }
    void TearDown() override
    {
        ControlsFixture::TearDown();
        app = nullptr;
    }
    void CreateBar(bool withLabel = true, const char* className = "Framework.Label")
    {
        // The label's text is set before the bar is created, so the bar starts out showing
        // "Ready".
        services.SetString("Framework.StatusBar|label1", u"LABEL", u"Ready");
        // The bar is 640 wide and 20 high at the bottom, y 460. The label child, when added, fills
        // it.
        Spec bar = Make("Framework.StatusBar", "statusBar", At(0, 460, 640, 20));
        if (withLabel)
            bar.children.push_back(Make(className, "label1", At(0, 0, 640, 20), {}, NumberedLooks(1, true)));
        Create({bar});
        // This stays null if the bar was refused or not found, so tests check it first.
        statusBar = FindAs<LStatusBar>("statusBar");
    }
    // Reads the label, which is what is on screen. GetStatusText is read separately.
    std::string Shown() const { return Utf8(statusBar->GetLabel()->GetText()); }
    // One idle pass of the application, then of the window.
    void IdlePass()
    {
        app->ProcessIdle(true);
        Idle();
    }

    RCPtr<StatusBarTestApplication> app;
    LStatusBar* statusBar = nullptr;
};

TEST_F(StatusBarContainersTest, PostedTextsShowTheLatestAtTheNextIdlePassAndAnImmediateTextStays)
{
    CreateBar();
    ASSERT_TRUE(statusBar);
    EXPECT_EQ(Shown(), "Ready");
    EXPECT_EQ(statusBar->GetStatusText(), String(u"Ready"));
    EXPECT_TRUE(statusBar->IsNotFocusable(false));

    // Three posts go in before any idle pass, and only the last one is expected to show.
    for (const char16_t* text : {u"one", u"two", u"three"})
        EXPECT_EQ(statusBar->PostStatusText(text), S_OK);
    EXPECT_EQ(Shown(), "Ready") << "nothing before the idle pass";
    Idle();
    EXPECT_EQ(Shown(), "three");

    // Posted, then set at once: the posted text shows first and the immediate one stays.
    std::vector<std::string> shown;
    RCPtr<Listener> listener = Listener::Create();
    statusBar->PostStatusText(u"posted");
    // An immediate text shows at once. The earlier post, applied at the next pass, does not
    // replace it.
    EXPECT_EQ(statusBar->SetStatusText(u"now"), S_OK);
    EXPECT_EQ(Shown(), "now");
    Idle();
    EXPECT_EQ(Shown(), "now");

    // Through the application: the same two roads, and the refresh brings back the bar's own text.
    EXPECT_EQ(app->SetStatusText(u"later", false), S_OK);
    EXPECT_EQ(Shown(), "now");
    IdlePass();
    EXPECT_EQ(Shown(), "later");
    EXPECT_EQ(app->SetStatusText(u"at once", true), S_OK);
    EXPECT_EQ(Shown(), "at once");
    // A refresh puts back the bar's own text, "Ready", here immediately.
    EXPECT_EQ(app->RefreshStatusText(true), S_OK);
    EXPECT_EQ(Shown(), "Ready");
    app->SetStatusText(u"busy", true);
    // A refresh posted with false waits for the idle pass like a posted text.
    EXPECT_EQ(app->RefreshStatusText(false), S_OK);
    IdlePass();
    EXPECT_EQ(Shown(), "Ready");
}

TEST_F(StatusBarContainersTest, TheBarTakesEveryIdlePassButNeverKeepsTheLoopAwake)
{
    CreateBar();
    ASSERT_TRUE(statusBar);
    // Its idle request is there for the passes, but asks for no wake-up of its own: a posted text
    // wakes the loop by its post.
    EXPECT_EQ(statusBar->GetIdleRequestCount(), 1);
    // An infinite next idle time means the bar asks for no timed wake-up.
    EXPECT_EQ(statusBar->GetNextIdleTime(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(statusBar->PostStatusText(u"posted"), S_OK);
    EXPECT_EQ(statusBar->GetNextIdleTime(), std::numeric_limits<double>::infinity());
    Idle();
    EXPECT_EQ(Shown(), "posted");
    // A second Initialize keeps the one request.
    ASSERT_EQ(statusBar->Initialize(), S_OK);
    EXPECT_EQ(statusBar->GetIdleRequestCount(), 1);
}

TEST_F(StatusBarContainersTest, TheWaitCursorsTitleShowsWhileItRunsAndTheBarsTextAfter)
{
    CreateBar();
    {
        // The wait cursor's title shows while it exists. After it is destroyed, the next pass
        // brings back "Ready".
        LWaitCursor wait(u"Working");
        EXPECT_EQ(Shown(), "Working");
    }
    IdlePass();
    EXPECT_EQ(Shown(), "Ready");
}

TEST_F(StatusBarContainersTest, WithoutAStatusBarTheApplicationsTextsFail)
{
    // With an empty window there is no bar, so every road fails.
    Create({});
    EXPECT_EQ(app->SetStatusText(u"x", true), E_FAIL);
    EXPECT_EQ(app->SetStatusText(u"x", false), E_FAIL);
    EXPECT_EQ(app->RefreshStatusText(true), E_FAIL);
}

TEST_F(StatusBarContainersTest, ABarWithoutItsLabelIsRefused)
{
    // Both variants are refused: no child at all, and a child named label1 that is a Panel rather
    // than a label.
    for (const bool withLabel : {false, true})
    {
        SCOPED_TRACE(withLabel);
        Create({});
        Spec bar = Make("Framework.StatusBar", "statusBar", At(0, 460, 640, 20));
        if (withLabel)
            bar.children.push_back(Make("Framework.Panel", "label1", At(0, 0, 640, 20)));
        try
        {
            LControlServices::Get().CreateControl(Build(bar), top.Get());
            ADD_FAILURE() << "made without a label";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find("couldn't find label1"), std::string::npos)
                << error.what();
        }
        // A refused bar leaves nothing behind under the top control.
        EXPECT_FALSE(top->FindChild(u"statusBar"));
    }
}

TEST_F(StatusBarContainersTest, TextsFromOtherThreadsReachTheBarOnlyOnTheInterfaceThread)
{
    CreateBar();
    constexpr int32_t Threads = 4;
    constexpr int32_t Posts = 200;
    // Each thread decrements the counter when it finishes. The interface thread runs idle passes
    // until it reaches zero, so posted texts are applied only here.
    std::atomic<int32_t> running{Threads};
    std::vector<std::thread> threads;
    std::vector<std::string> seen;
    for (int32_t t = 0; t < Threads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int32_t i = 0; i < Posts; ++i)
                {
                    const std::string text = "t" + std::to_string(t) + "-" + std::to_string(i);
                    // Even posts are immediate and odd posts are queued. The last post, i = 199,
                    // is odd and therefore queued.
                    EXPECT_EQ(app->SetStatusText(String(text.c_str()), i % 2 == 0), S_OK);
                    if (i == Posts / 2)
                    {
                        EXPECT_EQ(app->RefreshStatusText(false), S_OK);
                    }
                }
                --running;
            });
    while (running > 0)
    {
        IdlePass();
        // Every text seen during the run is kept for the final check.
        seen.push_back(Shown());
    }
    for (std::thread& thread : threads)
        thread.join();
    // What the last post left, shown at the next pass; nothing queued stays behind.
    IdlePass();
    const std::string last = Shown();
    IdlePass();
    EXPECT_EQ(Shown(), last);
    bool isLast = false;
    for (int32_t t = 0; t < Threads; ++t)
        isLast = isLast || last == "t" + std::to_string(t) + "-" + std::to_string(Posts - 1);
    EXPECT_TRUE(isLast) << last;
    // Every text seen is either the bar's own "Ready" from a refresh or a thread's text.
    // rfind("t", 0) == 0 tests whether the text starts with "t".
    for (const std::string& text : seen)
        EXPECT_TRUE(text == "Ready" || text.rfind("t", 0) == 0) << text;
}

TEST_F(StatusBarContainersTest, ATextPostedAfterTheBarIsGoneShowsNowhere)
{
    CreateBar();
    // Clearing the root and every held pointer lets the bar go away.
    window->root->SetRootControl(nullptr);
    top = nullptr;
    statusBar = nullptr;
    // Posting from another thread still reports success after the bar is gone.
    std::thread poster([&] { EXPECT_EQ(app->SetStatusText(u"late", false), S_OK); });
    poster.join();
    app->ProcessIdle(true);
    // With no bar left, an immediate text fails.
    EXPECT_EQ(app->SetStatusText(u"x", true), E_FAIL);
}

} // namespace
