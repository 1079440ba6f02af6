/*
 * Tests the application base through a small subclass that records window steps and exit checks.
 * Exit requests posted to the "application" center take effect only on a later idle pass, and only
 * when CanExit allows it; refused requests are dropped. Startup binds hot keys and starts the
 * clipboard, shutdown releases both, and time comes from an injectable clock. Folder lookup, skin
 * index clamping and quit-result classification are checked with fixed cases.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "Support/ScopedEnv.h"
#include "Support/TempFolder.h"
#include "Support/Utf8.h"
#include "VXFramework/Application/AppTestSupport.h"
#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/Application/Clipboard.h"
#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Notification/NIDTable.h"

using namespace VX;
using TestSupport::ScopedEnv;
using TestSupport::TempFolder;
using TestSupport::Utf8;
using VX::Test::FakeClock;

namespace
{

// An application with what the program would give: settings files, the exit check, and a
// recorded window step standing in for the root windows.
class LTestApplication : public LApplicationBase<LTestApplication>
{
public:
    // The default folder holds no settings library, so GetSettingsFile finds no user file unless a
    // test passes a real folder.
    explicit LTestApplication(const String& prefwardenFolder = String(u"/nonexistent"))
        : LApplicationBase<LTestApplication>(nullptr, nullptr, u"/opt/fw/flashwright -SILENT",
                                             prefwardenFolder)
    {
    }

    String GetSettingsVersion() override { return String(u"1_0_0"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetRendererType() override { return 1; }
    bool CanExit() override { return canExit; }
    int32_t GetSkinCount() override { return skinCount; }

    // Only the user kind is served; any other kind gets 0, meaning no file. The handle is opened
    // on first use and cached in userFile, so later calls return the same handle without
    // reopening.
    int32_t GetSettingsFile(int32_t kind) override
    {
        if (kind != SettingsFileUser)
            return 0;
        if (!userFile)
            GetPrefwarden()->OpenIniFile(GetFolder(FolderUserAppData) + String(u"/UserSettings.ini"),
                                         GetSettingsVersion(), GetProductName(), userFile);
        return userFile;
    }

    // Counts each call so tests can see how often an idle pass reached the windows; the return
    // value says whether the windows still have work.
    bool ProcessWindowEvents(bool sendIdle) override
    {
        ++windowSteps;
        return windowWork;
    }
    void RequestCloseSecondaryWindows() override { ++secondaryCloses; }
    const IStringPairTable* GetApplicationStringPairs() override { return stringPairs; }

    // Public knobs set by the tests before or between calls.
    bool canExit = true;
    const IStringPairTable* stringPairs = nullptr;
    int32_t skinCount = 0;
    int32_t userFile = 0;
    int windowSteps = 0;
    bool windowWork = false;
    int secondaryCloses = 0;
};

// Counts the notifications of one id delivered through the "application" center.
class LRecorder : public LNotificationClient
{
public:
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>&) override
    {
        ++received;
        return S_OK;
    }
    int received = 0;
};

// Application string-table entries as the shortcut tables read them.
class LPairTable : public IStringPairTable
{
public:
    // Hands back the pairs exactly as given, so any sorting is up to the caller.
    explicit LPairTable(Pairs p) : pairs(std::move(p)) {}
    void GetSortedPairs(Pairs& out) const override { out = pairs; }
    Pairs pairs;
};

// Records the edit operations the clipboard hands on.
class LRecordingRouter : public IEditRouter
{
public:
    bool CanPerformEdit(int32_t) override { return true; }
    VXRESULT PerformEdit(int32_t operation) override
    {
        performed.push_back(operation);
        return S_OK;
    }
    std::vector<int32_t> performed;
};

// Parses text such as "Alt+VKEY_F4" into the key code the hot-key manager compares.
KeyCode Key(const char16_t* text)
{
    return KeyCode::Parse(String(text));
}

// Posts rather than sends, so the request is handled only when a later idle pass drains the queue.
void PostExitRequest()
{
    LNotificationCenterManager::GetApplicationCenter()->Post(LNotification::Create(u"NID_APP_EXIT_REQ"));
}

} // namespace

// Instance is set by the constructor and cleared by the destructor, so it is null before and after
// the scope.
TEST(ApplicationObject, InstanceIsPublishedForTheObjectsLife)
{
    EXPECT_EQ(LFrameworkApp::Instance, nullptr);
    {
        const RCPtr<LTestApplication> app(new LTestApplication());
        EXPECT_EQ(LFrameworkApp::Instance, app.Get());
        EXPECT_EQ(Utf8(String(app->GetCommandLineUTF8())), "/opt/fw/flashwright -SILENT");
        EXPECT_FALSE(app->IsExiting());
    }
    EXPECT_EQ(LFrameworkApp::Instance, nullptr);
    EXPECT_FALSE(LNotification::IsPoolingEnabled());
}

TEST(ApplicationObject, ExitRequestIsRefusedWhileTheProgramCannotEnd)
{
    const RCPtr<LTestApplication> app(new LTestApplication());
    // Startup comes first; without it nothing acts on the exit request.
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    app->canExit = false;
    PostExitRequest();
    // This pass delivers the request, CanExit refuses it, and neither the quit nor the close of
    // secondary windows happens.
    app->ProcessIdle(true);
    EXPECT_FALSE(app->IsExiting());
    EXPECT_FALSE(app->IsQuitPosted());
    EXPECT_EQ(app->secondaryCloses, 0);
    // Dropped, not deferred: allowing the exit later does not bring the old request back.
    app->canExit = true;
    app->ProcessIdle(true);
    EXPECT_FALSE(app->IsExiting());

    // A fresh request is needed: the refused one was not kept.
    PostExitRequest();
    app->ProcessIdle(true);
    EXPECT_TRUE(app->IsExiting());
    EXPECT_TRUE(app->IsQuitPosted());
    // One accepted request closes the secondary windows exactly once.
    EXPECT_EQ(app->secondaryCloses, 1);
    app->RunApplicationShutdown();
}

TEST(ApplicationObject, IdlePassDrainsQueuesAndReportsWindowWork)
{
    const RCPtr<LTestApplication> app(new LTestApplication());
    const RCPtr<LRecorder> recorder(new LRecorder());
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    recorder->Register(center.Get(), u"NID_TEST_PING");

    // A worker thread posts; the idle pass on this thread delivers.
    std::thread worker([&] { center->Post(LNotification::Create(u"NID_TEST_PING")); });
    // Joining before the idle pass makes sure the post from the other thread is already queued.
    worker.join();
    // The pass delivers the ping and steps the windows once; it returns false because the windows
    // report no work.
    EXPECT_FALSE(app->ProcessIdle(true));
    EXPECT_EQ(recorder->received, 1);
    EXPECT_EQ(app->windowSteps, 1);

    app->windowWork = true;
    EXPECT_TRUE(app->ProcessIdle(false)) << "a root window's work alone means more";

    // The idle rule: at most counts 0, 1 and 2 in a row, and nothing once exiting.
    EXPECT_TRUE(app->OnIdle(0));
    EXPECT_TRUE(app->OnIdle(1));
    EXPECT_FALSE(app->OnIdle(2));
    // Steps so far: the two ProcessIdle calls give 2, then OnIdle 0, 1 and 2 each run ProcessIdle,
    // giving 5. Count 2 returns false even though the windows still have work.
    const int steps = app->windowSteps;
    EXPECT_EQ(steps, 5) << "ProcessIdle ran for count 2 as well";
    app->windowWork = false;
    // With no window work and nothing queued, even count 0 reports no more idle.
    EXPECT_FALSE(app->OnIdle(0));
    recorder->UnregisterAll();
}

TEST(ApplicationObject, LoopWithoutWindowsRunsOnTheClockUntilTheExitRequest)
{
    FakeClock clock;
    // Static so the captureless callback can reach it, and reset because a static keeps its value
    // between runs.
    static int ticks;
    ticks = 0;
    const RCPtr<LTestApplication> app(new LTestApplication());
    app->SetClock(&clock);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    app->canExit = false;
    // Refused requests do not end the loop: allow the exit after the first one.
    clock.onSleep = []
    {
        ++ticks;
        if (ticks == 3)
            PostExitRequest();
        if (ticks == 4)
        {
            static_cast<LTestApplication*>(LFrameworkApp::Instance)->canExit = true;
            PostExitRequest();
        }
    };
    // Each loop turn sleeps on the fake clock. Turn 3 posts a request that is refused, turn 4
    // allows the exit and posts again, and the loop ends after that.
    EXPECT_FALSE(app->Run());
    EXPECT_EQ(clock.sleeps, 4);
    // Each sleep advances the fake clock by one idle tick, so four sleeps give four ticks.
    EXPECT_EQ(clock.now, 4 * Detail::ApplicationBaseCore::IdleTick);
    EXPECT_TRUE(app->IsExiting());
    app->RunApplicationShutdown();
}

TEST(ApplicationObject, TimeComesFromTheClockAcrossTheTickWrap)
{
    FakeClock clock;
    // Set just below the 32-bit wrap, so the app's start time is 256 ms before zero.
    clock.now = 0xFFFFFF00u;
    const RCPtr<LTestApplication> app(new LTestApplication());
    app->SetClock(&clock);
    EXPECT_DOUBLE_EQ(app->GetTime(), 0.0);
    clock.now += 1500; // wraps past zero
    // Elapsed time uses unsigned difference: 0xFFFFFF00 + 1500 wraps to 1244, and 1244 minus
    // 0xFFFFFF00 modulo 2^32 is 1500 ms, or 1.5 s.
    EXPECT_DOUBLE_EQ(app->GetTime(), 1.5);
    clock.now += 250;
    EXPECT_DOUBLE_EQ(app->GetTime(), 1.75);
    // Milliseconds are the raw clock value, not time since the start.
    EXPECT_EQ(app->GetMilliseconds(), clock.now);
    LocalTime time;
    EXPECT_EQ(app->GetLocalTime(time), S_OK);
    // Local time comes from the system, not from the fake clock, so only a lower bound on the year
    // is checked.
    EXPECT_GE(time.year, 2024);
}

TEST(ApplicationObject, FoldersFollowTheMapping)
{
    TempFolder temp;
    ScopedEnv common("VX_COMMON_APPDATA", (temp.Path() + "/common").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (temp.Path() + "/config").c_str());
    ScopedEnv home("HOME", temp.Path().c_str());
    const RCPtr<LTestApplication> app(new LTestApplication());

    // Both application-data folders end in company then product, and they are created on lookup.
    const std::string expectedTail = std::string("/") + FW_TEST_COMPANY + "/" + FW_TEST_PRODUCT;
    EXPECT_EQ(Utf8(app->GetFolder(FolderCommonAppData)), temp.Path() + "/common" + expectedTail);
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "/common" + expectedTail));
    EXPECT_EQ(Utf8(app->GetFolder(FolderUserAppData)), temp.Path() + "/config" + expectedTail);
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "/config" + expectedTail));
    EXPECT_EQ(Utf8(app->GetFolder(FolderResources)), "::");
    EXPECT_EQ(Utf8(app->GetFolder(FolderDocuments)), temp.Path() + "/Documents");
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "/Documents"));
    // The program folder is the one holding the running test binary.
    EXPECT_TRUE(std::filesystem::exists(Utf8(app->GetFolder(FolderProgram)) + "/vxapp_tests"));

    // Unsafe characters of the names become "_" in both levels.
    EXPECT_EQ(Utf8(Detail::GetApplicationFolder(FolderCommonAppData, u"Cor/vane", u"Flash(wright)", "m")),
              temp.Path() + "/common/Cor_vane/Flash_wright_");
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "/common/Cor_vane/Flash_wright_"));

    try
    {
        // 5 is not a known folder id and must throw.
        app->GetFolder(5);
        ADD_FAILURE() << "no exception";
    }
    catch (const Exception<std::out_of_range>& error)
    {
        const std::string text = error.what();
        // A find with position 0 via rfind checks that the message starts with the given text.
        EXPECT_EQ(text.rfind("Out of Range : Unknown Path ID. : VX::MFCFrameworkApp<class ", 0), 0u) << text;
        EXPECT_NE(text.find("LTestApplication>::GetFolder : "), std::string::npos) << text;
        EXPECT_NE(text.find("Application/ApplicationBase : Line "), std::string::npos) << text;
    }
}

TEST(ApplicationObject, VersionBlockAnswersTheNames)
{
    const RCPtr<LTestApplication> app(new LTestApplication());
    EXPECT_EQ(Utf8(app->GetCompanyName()), FW_TEST_COMPANY);
    EXPECT_EQ(Utf8(app->GetProductName()), FW_TEST_PRODUCT);
    EXPECT_EQ(Utf8(app->GetApplicationName()), FW_TEST_PRODUCT);
    EXPECT_EQ(Utf8(app->GetProductVersion()), FW_TEST_VERSION);
    EXPECT_EQ(app->OnPowerBroadcast(4, 0), 1);
    EXPECT_EQ(app->CreateMainWindow(1), E_NOTIMPL) << "no window layer in this build";
}

TEST(SkinIndex, StoredIndexIsClampedToTheSkinsThereAre)
{
    struct Case
    {
        int32_t stored;
        int32_t count;
        int32_t expected;
    } cases[] = {{0, 2, 0},         {1, 2, 1},         {5, 2, 1}, {-3, 2, 0},
                 {INT32_MIN, 2, 0}, {INT32_MAX, 3, 2}, {4, 0, 0}, {-1, 0, 0}};
    // Out-of-range values go to the nearest end: 5 of 2 gives 1, -3 of 2 gives 0, and any index
    // with no skins gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(ClampSkinIndex(c.stored, c.count), c.expected) << c.stored << " of " << c.count;
}

TEST(SkinIndex, StartupSelectsTheStoredSkinWithinRange)
{
    TempFolder temp;
    ScopedEnv config("XDG_CONFIG_HOME", temp.Path().c_str());
    {
        // No settings library: no user file, index 0.
        const RCPtr<LTestApplication> app(new LTestApplication());
        // No settings library means no user file, and the index reads as 0.
        EXPECT_EQ(app->GetCurrentSkinIndex(), 0);
    }
    struct Case
    {
        int32_t stored;
        int32_t expected;
    } cases[] = {{5, 1}, {-4, 0}, {1, 1}};
    for (const Case& c : cases)
    {
        const RCPtr<LTestApplication> app(new LTestApplication(String(PREFWARDEN_DIR)));
        app->skinCount = 2;
        // A real settings library folder is passed, so the user file opens under the temporary
        // config home.
        const int32_t file = app->GetSettingsFile(SettingsFileUser);
        ASSERT_GT(file, 0);
        app->GetPrefwarden()->SetIniValueInt(file, u"CurrentSkinIndex", c.stored);
        // Before startup the stored value is read back unclamped.
        EXPECT_EQ(app->GetCurrentSkinIndex(), c.stored);
        ASSERT_EQ(app->RunApplicationStartup(), S_OK);
        EXPECT_EQ(app->GetSkinIndex(), c.expected) << c.stored;
        // Startup clamps the stored value and writes it back, so 5 with two skins is stored as 1.
        EXPECT_EQ(app->GetCurrentSkinIndex(), c.expected) << "the selected index is stored back";
        app->RunApplicationShutdown();
    }
}

TEST(ApplicationObject, ReleasingTheLastReferenceUnregistersAndDestroys)
{
    RCPtr<LTestApplication> app(new LTestApplication());
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    // After startup the application holds one registration and one internal reference, so dropping
    // the last outside pointer destroys it.
    EXPECT_EQ(app->GetRegistrationCount(), 1);
    EXPECT_EQ(app->GetInternalRefCount(), 1);
    // Releasing the only pointer runs the destructor, which clears Instance.
    app = nullptr;
    EXPECT_EQ(LFrameworkApp::Instance, nullptr);
}

TEST(ApplicationHotKeys, AltF4IsBoundAtStartupAndAsksToExit)
{
    const RCPtr<LTestApplication> app(new LTestApplication());
    ASSERT_TRUE(app->GetHotKeyManager());
    // The manager exists from construction, but Alt+F4 is bound only by startup.
    EXPECT_TRUE(app->GetHotKeyManager()->GetCommandForKey(Key(u"Alt+VKEY_F4")).IsEmpty());
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    EXPECT_TRUE(app->GetHotKeyManager()->GetCommandForKey(Key(u"Alt+VKEY_F4")) == u"NID_APP_EXIT_REQ");

    // The key is posted into the "application" center, so it is refused like any exit request.
    app->canExit = false;
    // ProcessKey reports the key as used even when the exit it posts is then refused.
    EXPECT_EQ(app->GetHotKeyManager()->ProcessKey(Key(u"Alt+VKEY_F4")), InputUse::Used);
    app->ProcessIdle(true);
    EXPECT_FALSE(app->IsExiting());

    app->canExit = true;
    EXPECT_EQ(app->GetHotKeyManager()->ProcessKey(Key(u"Alt+VKEY_F4")), InputUse::Used);
    EXPECT_FALSE(app->IsExiting()) << "posted, not delivered at once";
    app->ProcessIdle(true);
    EXPECT_TRUE(app->IsExiting());
    EXPECT_TRUE(app->IsQuitPosted());
    app->RunApplicationShutdown();
}

TEST(ApplicationHotKeys, EditKeysReachTheClipboardAndLoadedBindingsWin)
{
    // Binds Ctrl+V to another command, so the loaded binding takes the key from the default paste
    // binding.
    const LPairTable table({{String(u"GHK.NID_TEST_OTHER"), String(u"Ctrl+VKEY_V")}});
    LRecordingRouter router;
    const RCPtr<LTestApplication> app(new LTestApplication());
    app->stringPairs = &table;
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    app->GetClipboard()->SetEditRouter(&router);
    const RCPtr<LGlobalHotKeyManager> keys = app->GetHotKeyManager();
    EXPECT_TRUE(keys->GetCommandForKey(Key(u"Ctrl+VKEY_X")) == u"NID_EDIT_CUT_REQ");
    EXPECT_TRUE(keys->GetCommandForKey(Key(u"Ctrl+VKEY_C")) == u"NID_EDIT_COPY_REQ");
    EXPECT_TRUE(keys->GetCommandForKey(Key(u"VKEY_DELETE")) == u"NID_EDIT_DELETE_REQ");
    EXPECT_TRUE(keys->GetCommandForKey(Key(u"Ctrl+VKEY_V")) == u"NID_TEST_OTHER");
    // The character Ctrl+C also makes (3) is no binding of the copy.
    EXPECT_TRUE(keys->GetCommandForKey(KeyCode(3, 0x1)).IsEmpty());
    EXPECT_EQ(keys->ProcessKey(Key(u"Ctrl+VKEY_X")), InputUse::Used);
    EXPECT_EQ(keys->ProcessKey(Key(u"Ctrl+VKEY_C")), InputUse::Used);
    EXPECT_EQ(keys->ProcessKey(Key(u"VKEY_DELETE")), InputUse::Used);
    // One pass delivers all three posted commands, and the router sees them in posting order.
    app->ProcessIdle(true);
    EXPECT_EQ(router.performed,
              (std::vector<int32_t>{LClipboard::EditCut, LClipboard::EditCopy, LClipboard::EditDelete}));
    app->RunApplicationShutdown();
}

TEST(ApplicationHotKeys, BindingsOfTheApplicationStringTableComeFirst)
{
    // The table takes Alt+F4 for another command, and the exit request is then left with no key at
    // all.
    const LPairTable table({{String(u"GHK.NID_TEST_HELP"), String(u"VKEY_F1")},
                            {String(u"GHK.NID_TEST_OTHER"), String(u"Alt+VKEY_F4")}});
    const RCPtr<LTestApplication> app(new LTestApplication());
    app->stringPairs = &table;
    const RCPtr<LRecorder> recorder(new LRecorder());
    recorder->Register(LNotificationCenterManager::GetApplicationCenter().Get(), u"NID_TEST_OTHER");
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);

    const RCPtr<LGlobalHotKeyManager> keys = app->GetHotKeyManager();
    EXPECT_TRUE(keys->GetCommandForKey(Key(u"VKEY_F1")) == u"NID_TEST_HELP");
    EXPECT_TRUE(keys->GetCommandForKey(Key(u"Alt+VKEY_F4")) == u"NID_TEST_OTHER");
    EXPECT_FALSE(keys->HasCommand(String(u"NID_APP_EXIT_REQ")));

    EXPECT_EQ(keys->ProcessKey(Key(u"Alt+VKEY_F4")), InputUse::Used);
    app->ProcessIdle(true);
    EXPECT_EQ(recorder->received, 1);
    // The key now posts the table's command, so the recorder counts it and no exit starts.
    EXPECT_FALSE(app->IsExiting());
    recorder->UnregisterAll();
    app->RunApplicationShutdown();
}

TEST(ApplicationClipboard, EditCommandsReachTheClipboardFromStartupToShutdown)
{
    LRecordingRouter router;
    const RCPtr<LTestApplication> app(new LTestApplication());
    ASSERT_TRUE(app->GetClipboard());
    app->GetClipboard()->SetEditRouter(&router);
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();

    center->Post(LNotification::Create(u"NID_EDIT_COPY_REQ"));
    app->ProcessIdle(true);
    // Before startup the clipboard is not registered, so the posted copy is dropped rather than
    // kept for later.
    EXPECT_TRUE(router.performed.empty()) << "the clipboard takes commands once started";

    // Startup initializes the clipboard, which registers it for the edit commands.
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    EXPECT_TRUE(app->GetClipboard()->IsInitialized());
    center->Post(LNotification::Create(u"NID_EDIT_COPY_REQ"));
    center->Post(LNotification::Create(u"NID_EDIT_PASTE_REQ"));
    app->ProcessIdle(true);
    EXPECT_EQ(router.performed, (std::vector<int32_t>{LClipboard::EditCopy, LClipboard::EditPaste}));

    // Released at shut-down: the clipboard leaves the center with its last reference.
    app->RunApplicationShutdown();
    // Shutdown drops both objects, so the getters return null.
    EXPECT_FALSE(app->GetClipboard());
    EXPECT_FALSE(app->GetHotKeyManager());
    center->Post(LNotification::Create(u"NID_EDIT_CUT_REQ"));
    app->ProcessIdle(true);
    // A cut posted after shutdown reaches no clipboard, and the router's count stays at two.
    EXPECT_EQ(router.performed.size(), 2u);
}

TEST(ApplicationObject, IconIsTheBuiltInPicture)
{
    const RCPtr<LTestApplication> app(new LTestApplication());
    const Platform::PixelImage icon = app->GetIcon();
    ASSERT_FALSE(icon.IsEmpty());
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    ASSERT_EQ(icon.pixels.size(), 32u * 32u);
    // The pixels are stored row by row, 32 to a row, so (x, y) is at y * 32 + x.
    const auto at = [&icon](int x, int y) { return icon.pixels[size_t(y) * 32 + size_t(x)]; };
    EXPECT_EQ(at(0, 0), 0x00000000u) << "the rounded corner is transparent";
    EXPECT_EQ(at(4, 16), 0xFF1F4E79u) << "background";
    EXPECT_EQ(at(16, 16), 0xFFFFB020u) << "the bolt";
}

TEST(QuitResult, TheQuietEndings)
{
    // Only the listed codes count as quit results; near neighbours, success values and a common
    // failure code do not.
    for (uint32_t code : {0x8000A000u, 0x8000A001u, 0x8000A002u, 0x8000A003u, 0x8000A010u, 0x8000A020u})
        EXPECT_TRUE(IsQuitResult(VXRESULT(code))) << std::hex << code;
    for (uint32_t code : {0x8000A004u, 0x8000A011u, 0x80004005u, 0u, 1u, 0x8000A021u})
        EXPECT_FALSE(IsQuitResult(VXRESULT(code))) << std::hex << code;
}
