// The busy cursor around a long call on the user-interface thread, and the root-window registry
// as the installed services see it.
#include "ControlTestSupport.h"

#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/ControlBase/RootWindow/WaitCursor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace ControlTest;

// An application that hands out one distinct cursor per name and records the status texts and
// idle passes asked of it, together with the cursor the first window showed at that moment.
class WaitTestApplication : public LApplicationBase<WaitTestApplication>
{
public:
    WaitTestApplication() : LApplicationBase<WaitTestApplication>(nullptr, nullptr, String()) {}

    String GetSettingsVersion() override { return String(u"1_0_0"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    int32_t GetRendererType() override { return 1; }
    bool CanExit() override { return true; }
    VXRESULT CreateMainControl() override { return S_OK; }

    // std::map operator[] adds an entry on first use and never moves it, so each name maps to one
    // stable, distinct address that serves as the cursor handle; CursorOf gives that same address
    // as an integer, for comparing with a fake window's currentCursor.
    Platform::CursorHandle GetCursor(const String& name) override { return &cursors[Utf8(name)]; }
    intptr_t CursorOf(const std::string& name) { return reinterpret_cast<intptr_t>(&cursors[name]); }

    VXRESULT SetStatusText(const String& text, bool immediate) override
    {
        // Each log entry ends with the cursor the watched window shows at that moment, so the
        // tests can check that the busy cursor is up before the text and gone before the refresh.
        log.push_back("text " + Utf8(text) + (immediate ? " now" : " later") + " " + Shown());
        return S_OK;
    }
    VXRESULT RefreshStatusText(bool immediate) override
    {
        log.push_back(std::string("refresh") + (immediate ? " now" : " later") + " " + Shown());
        return S_OK;
    }
    bool ProcessIdle(bool sendIdle) override
    {
        log.push_back(std::string("idle") + (sendIdle ? " send" : "") + " " + Shown());
        return false;
    }

    // What the watched fake window shows: the cursor's name, "none" for 0, "other" otherwise.
    std::string Shown() const
    {
        // A dash means no window is watched, as in the test without any window.
        if (!watched)
            return "-";
        if (watched->currentCursor == 0)
            return "none";
        for (const auto& [name, cursor] : cursors)
            if (reinterpret_cast<intptr_t>(&cursor) == watched->currentCursor)
                return name;
        return "other";
    }

    // Only the addresses of the values matter; the char values are never read.
    std::map<std::string, char> cursors;
    std::vector<std::string> log;
    // Not owned; each test points it at a Window that lives until the test's checks are done.
    FakeOSWindow* watched = nullptr;
};

class WaitCursorTest : public ::testing::Test
{
protected:
    WaitCursorTest() : app(new WaitTestApplication()) {}

    TestServices services;
    RCPtr<WaitTestApplication> app;
};

// Expected order: the status text is shown at once with the busy cursor already up, an idle pass
// is sent, the work runs, and once the wait ends the arrow is back and the text refresh is
// deferred.
TEST_F(WaitCursorTest, BusyCursorAndTextShowBeforeTheWorkAndArePutBackAfter)
{
    Window window(services);
    app->watched = &window.os;
    window.os.currentCursor = app->CursorOf("UI_CURSOR_ARROW");
    {
        LWaitCursor wait(String(u"Searching"));
        EXPECT_EQ(wait.GetWindow().Get(), window.root.Get());
        EXPECT_EQ(app->Shown(), "UI_CURSOR_WAIT");
        app->log.push_back("work " + app->Shown());
    }
    EXPECT_EQ(app->Shown(), "UI_CURSOR_ARROW");
    const std::vector<std::string> expected = {"text Searching now UI_CURSOR_WAIT",
                                               "idle send UI_CURSOR_WAIT", "work UI_CURSOR_WAIT",
                                               "refresh later UI_CURSOR_ARROW"};
    EXPECT_EQ(app->log, expected);
}

// Inner waits neither restore the cursor nor disturb the outer wait; only the end of the outermost
// wait puts back the hand cursor.
TEST_F(WaitCursorTest, NestedWaitsKeepTheBusyCursorUntilTheOutermostEnds)
{
    Window window(services);
    app->watched = &window.os;
    window.os.currentCursor = app->CursorOf("UI_CURSOR_HAND");
    {
        LWaitCursor outer(String(u"outer"));
        {
            LWaitCursor inner(String(u"inner"));
            EXPECT_EQ(app->Shown(), "UI_CURSOR_WAIT");
        }
        EXPECT_EQ(app->Shown(), "UI_CURSOR_WAIT");
        {
            LWaitCursor again(String(u"again"));
        }
        EXPECT_EQ(app->Shown(), "UI_CURSOR_WAIT");
    }
    EXPECT_EQ(app->Shown(), "UI_CURSOR_HAND");
}

TEST_F(WaitCursorTest, TheActiveWindowIsChosenElseTheFirst)
{
    Window first(services);
    Window second(services);
    // Zero before each case, so an untouched window stays at 0 and the chosen window returns to 0,
    // which Shown reports as "none".
    first.os.currentCursor = second.os.currentCursor = 0;
    // The fake windows keep their own cursor, so each shows whether it was touched.
    // The last window that had the focus counts only while it still has it (the user may be in
    // another program).
    const struct
    {
        LRootWindow* active;
        bool stillActive;
        Window* expected;
        Window* untouched;
    } cases[] = {{second.root.Get(), true, &second, &first},
                 {second.root.Get(), false, &first, &second},
                 {nullptr, true, &first, &second}};
    // The active second window is chosen while it is still active; once it has lost activation the
    // first window is chosen instead; with no active window registered, the first is chosen.
    for (const auto& c : cases)
    {
        services.SetActiveRootWindow(c.active);
        second.os.active = c.stillActive;
        app->watched = &c.expected->os;
        {
            LWaitCursor wait(String(u"busy"));
            EXPECT_EQ(wait.GetWindow().Get(), c.expected->root.Get());
            EXPECT_EQ(app->Shown(), "UI_CURSOR_WAIT");
            EXPECT_EQ(c.untouched->os.currentCursor, 0);
        }
        EXPECT_EQ(app->Shown(), "none");
    }
}

// Without a root window there is no cursor to change, but the text, the idle pass and the refresh
// still come in the same order.
TEST_F(WaitCursorTest, WithoutAnyWindowOnlyTheTextIsShown)
{
    ASSERT_EQ(services.GetRootWindowCount(), 0);
    {
        LWaitCursor wait(String(u"Starting"));
        EXPECT_FALSE(wait.GetWindow());
    }
    const std::vector<std::string> expected = {"text Starting now -", "idle send -", "refresh later -"};
    EXPECT_EQ(app->log, expected);
}

// LControlServices::Get() is expected to reach the TestServices made here, so the count seen
// through it follows each Window as it is made and destroyed, and falls back to 0 once every
// Window has left scope.
TEST(RootWindowRegistryTest, InstalledServicesCountTheWindowsTheyList)
{
    TestServices services;
    EXPECT_EQ(LControlServices::Get().GetRootWindowCount(), 0);
    {
        Window first(services);
        auto second = std::make_unique<Window>(services);
        EXPECT_EQ(LControlServices::Get().GetRootWindowCount(), 2);
        EXPECT_EQ(services.GetFirstRootWindow().Get(), first.root.Get());
        second.reset();
        EXPECT_EQ(LControlServices::Get().GetRootWindowCount(), 1);
    }
    EXPECT_EQ(LControlServices::Get().GetRootWindowCount(), 0);
}

} // namespace
