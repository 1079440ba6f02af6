// The splash of a windowed start: shown from the start-up on, taken down once the main window is
// shown, and never left up when the start-up fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Support/TempFolder.h"
#include "VXFramework/Application/MFCFrameworkApp.h"

using namespace VX;

// Kept outside the anonymous namespace so it has external linkage.
const String& GetUniqueAppName()
{
    static const String name(u"SplashStartupTest");
    return name;
}

namespace
{

// What the splash surfaces of a run were asked.
struct SurfaceLog
{
    // Open and Close may run off the test thread, so the counts are read and written under this
    // lock.
    std::mutex lock;
    int opened = 0;
    int closed = 0;

    int Opened()
    {
        std::lock_guard<std::mutex> l(lock);
        return opened;
    }
    int Closed()
    {
        std::lock_guard<std::mutex> l(lock);
        return closed;
    }
};

// Surface that only counts Open and Close. Open reports success, so the splash counts as shown,
// and -1 means there is no event descriptor to watch.
class LogSurface : public Platform::ISplashSurface
{
public:
    explicit LogSurface(SurfaceLog& log) : m_log(log) {}
    bool Open(const Platform::PixelImage&, const std::string&) override
    {
        std::lock_guard<std::mutex> l(m_log.lock);
        ++m_log.opened;
        return true;
    }
    int GetEventDescriptor() const override { return -1; }
    void ProcessEvents() override {}
    void Paint(bool, int32_t) override {}
    void Close() override
    {
        std::lock_guard<std::mutex> l(m_log.lock);
        ++m_log.closed;
    }
    void GetBounds(int32_t&, int32_t&, int32_t&, int32_t&) const override {}

private:
    SurfaceLog& m_log;
};

// Globals let the static hooks and SplashState, which get no instance, see the live entry, the
// picture path and the silent flag.
class SplashEntry;
SplashEntry* g_entry = nullptr;
std::string g_splashPath;
bool g_silent = false;

class LSplashTestApplication : public LApplicationBase<LSplashTestApplication>
{
public:
    static RCPtr<LSplashTestApplication> Create(const RCPtr<LRefCountedObject>& factory,
                                                const RCPtr<LRefCountedObject>& table,
                                                const String& commandLine)
    {
        return RCPtr<LSplashTestApplication>(new LSplashTestApplication(factory, table, commandLine));
    }
    // Both hooks read globals, so each case must set them before InitApplication.
    static String GetSplashImagePath() { return String(g_splashPath.c_str()); }
    static bool IsSilentCommandLine(const String&) { return g_silent; }

    String GetSettingsVersion() override { return String(u"1"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    int32_t GetRendererType() override { return 1; }
    bool CanExit() override { return true; }
    // Answers 1 without showing anything, so a failing start-up never waits on a dialog.
    int32_t MessageBox(const String&, const String&, uint32_t) override { return 1; }
    VXRESULT CreateMainWindow(int32_t) override;
    VXRESULT CreateMainControl() override { return S_OK; }
    void ShowMainWindow() override;
    void OnBeforeRun() override;

    // createResult lets a test make CreateMainWindow fail. steps records the splash state seen at
    // each window step, in order.
    static inline VXRESULT createResult = S_OK;
    static inline std::vector<std::string> steps;

private:
    LSplashTestApplication(const RCPtr<LRefCountedObject>& factory, const RCPtr<LRefCountedObject>& table,
                           const String& commandLine)
        : LApplicationBase<LSplashTestApplication>(factory, table, commandLine, String(u"/nonexistent"))
    {
    }
};

class SplashEntry : public MFCFrameworkApp<LSplashTestApplication>
{
public:
    // Registers itself for SplashState and clears the pointer on destruction. The tests keep only
    // one entry alive at a time.
    explicit SplashEntry(SurfaceLog& log) : m_log(log) { g_entry = this; }
    ~SplashEntry() override { g_entry = nullptr; }

protected:
    // The factory holds the log by reference, so the log must outlive every surface it makes.
    LSplashWindow::SurfaceFactory GetSplashSurfaceFactory() const override
    {
        SurfaceLog& log = m_log;
        return [&log] { return std::make_unique<LogSurface>(log); };
    }

private:
    SurfaceLog& m_log;
};

std::string SplashState()
{
    return g_entry && g_entry->HasSplash() ? "splash" : "no splash";
}

VXRESULT LSplashTestApplication::CreateMainWindow(int32_t)
{
    steps.push_back("create window, " + SplashState());
    return createResult;
}

void LSplashTestApplication::ShowMainWindow()
{
    steps.push_back("show window, " + SplashState());
}

// Quits as soon as the loop begins, so Run returns after recording the loop step.
void LSplashTestApplication::OnBeforeRun()
{
    steps.push_back("loop, " + SplashState());
    PostQuitMessage(0);
}

class SplashStartup : public ::testing::Test
{
protected:
    // The runtime directory points into this test's temp folder. The globals are reset because
    // cases change them.
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
        g_splashPath = FW_TEST_ICON_PNG;
        g_silent = false;
        LSplashTestApplication::createResult = S_OK;
        LSplashTestApplication::steps.clear();
    }

    TestSupport::TempFolder folder;
    SurfaceLog log;
};

// The splash is up during window creation and display, and gone before the loop. It is opened once
// and closed once.
TEST_F(SplashStartup, SplashShowsUntilTheMainWindowIsShownThenGoesBeforeTheLoop)
{
    {
        SplashEntry entry(log);
        entry.SetLanguageId(0x0409);
        ASSERT_TRUE(entry.InitApplication());
        EXPECT_TRUE(entry.HasSplash());
        EXPECT_EQ(log.Opened(), 1);
        ASSERT_TRUE(entry.InitInstance());
        entry.Run();
        EXPECT_FALSE(entry.HasSplash());
        EXPECT_EQ(log.Closed(), 1);
    }
    const std::vector<std::string> expected = {"create window, splash", "show window, splash",
                                               "loop, no splash"};
    EXPECT_EQ(LSplashTestApplication::steps, expected);
}

// CreateMainWindow fails, so Run throws. The splash must already be closed by then, and the show
// step never happens.
TEST_F(SplashStartup, FailedStartupTakesTheSplashDownBeforeTheError)
{
    LSplashTestApplication::createResult = E_FAIL;
    SplashEntry entry(log);
    entry.SetLanguageId(0x0409);
    ASSERT_TRUE(entry.InitApplication());
    ASSERT_TRUE(entry.HasSplash());
    EXPECT_THROW(entry.Run(), FailedResultException);
    EXPECT_FALSE(entry.HasSplash());
    EXPECT_EQ(log.Closed(), 1);
    EXPECT_EQ(LSplashTestApplication::steps, std::vector<std::string>{"create window, splash"});
}

// InitApplication still succeeds in every case, but Open is never reached in any of the five.
TEST_F(SplashStartup, NoSplashWithoutAPictureOrForASilentRun)
{
    const std::string notPng = folder.Path() + "/Splash.png";
    // The file has a .png name, but its content is plain text.
    std::ofstream(notPng) << "not a picture";
    struct Case
    {
        const char* what;
        std::string path;
        bool silent;
    } cases[] = {
        {"no picture named", "", false},          {"no such file", folder.Path() + "/missing.png", false},
        {"a folder", folder.Path(), false},       {"not a PNG", notPng, false},
        {"a silent run", FW_TEST_ICON_PNG, true},
    };
    for (const Case& c : cases)
    {
        g_splashPath = c.path;
        g_silent = c.silent;
        SplashEntry entry(log);
        ASSERT_TRUE(entry.InitApplication()) << c.what;
        EXPECT_FALSE(entry.HasSplash()) << c.what;
    }
    EXPECT_EQ(log.Opened(), 0);
}

} // namespace
