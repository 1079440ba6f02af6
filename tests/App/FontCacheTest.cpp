// The window's fonts are looked up with fontconfig, whose configuration names the cache folders.
// A cache fontconfig cannot use (none yet, or stale, or unreadable short of memory) makes it scan
// the font folder and write what it found into the first cache folder it may write to: as root,
// the machine's. The program's own configuration puts a private folder first, so the configured
// folders are only ever read. Here the configuration (FONTCONFIG_FILE) names a font folder of the
// test's and a cache folder that cannot be used; the window opens, draws its text, and ends.
#include "FontCaches.h"
#include "ProgramFixture.h"

#include "Support/OwnXvfb.h"
#include "Support/Processes.h"
#include "Support/XvfbServer.h"
#include "VXFramework/Platform/Display.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace apptest
{
namespace
{

const char* const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontCacheTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (const std::string why = UseTheWindowRoad(); !why.empty())
            GTEST_SKIP() << why;
        if (access(FontFile, R_OK) != 0)
            GTEST_SKIP() << FontFile << " is not installed";
        for (const char* sub : {"fonts", "cache"})
            mkdir(m_temp.File(sub).c_str(), 0700);
        std::filesystem::copy_file(FontFile, m_temp.File("fonts/DejaVuSans.ttf"));
        std::ofstream(m_temp.File("fonts.conf"))
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << m_temp.File("fonts")
            << "</dir>\n  <cachedir>" << m_temp.File("cache") << "</cachedir>\n</fontconfig>\n";
        m_runner.SetEnv("FONTCONFIG_FILE", m_temp.File("fonts.conf"));
    }
    void TearDown() override { EndIfRunning(m_pid); }

    // The program's private cache folders in its runtime folder, with the files in each.
    std::map<std::string, std::vector<std::string>> PrivateFolders() const
    {
        std::map<std::string, std::vector<std::string>> folders;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.File("run")))
        {
            if (!entry.is_directory() ||
                entry.path().filename().string().find("-fonts.") == std::string::npos)
                continue;
            std::vector<std::string>& files = folders[entry.path().filename().string()];
            for (const auto& file : std::filesystem::directory_iterator(entry.path()))
                files.push_back(file.path().filename().string());
        }
        return folders;
    }

    // The font folders among those given whose caches are in a private cache folder now.
    std::set<std::string> ScannedIntoPrivateFolders(const std::vector<std::string>& folders) const
    {
        std::set<std::string> scanned;
        for (const auto& [name, files] : PrivateFolders())
            for (const std::string& file : files)
                NoteFoldersNamed(m_temp.File("run/" + name + "/" + file), folders, scanned);
        return scanned;
    }

    // Runs the window until it has drawn its main screen with the controller found (its labels
    // need the fonts), then ends it as the system would (SIGTERM: it is idle, its window shown).
    void RunWindowToItsMainScreen()
    {
        m_pid = Start({"-DEBUG_CONSOLE", ImageOption()});
        ASSERT_GT(m_pid, 0);
        ASSERT_TRUE(WaitForOutput(m_pid, "LABEL_READY_FOR_UPDATE") && WaitForWindowShown(m_pid))
            << "no main screen\n"
            << m_runner.ReadOutput(m_pid);
        // While it runs, what fontconfig found went to the program's own folder.
        const auto folders = PrivateFolders();
        EXPECT_EQ(1u, folders.size()) << "no private cache folder in the runtime folder";
        for (const auto& [name, files] : folders)
        {
            const auto mode = std::filesystem::status(m_temp.File("run/" + name)).permissions();
            EXPECT_EQ(std::filesystem::perms::owner_all, mode & std::filesystem::perms::all)
                << "not ours alone";
            bool cacheWritten = false;
            for (const std::string& file : files)
                cacheWritten = cacheWritten || file.find(".cache-") != std::string::npos;
            EXPECT_TRUE(cacheWritten) << "the font folder's scan was not cached in the private folder";
        }
        kill(m_pid, SIGTERM);
        m_result = m_runner.Wait(m_pid);
        m_pid = -1;
    }

    int m_pid = -1;
    ProgramResult m_result;
};

// No cache for the font folder yet: fontconfig scans it, and the program keeps the result to itself.
TEST_F(FontCacheTest, AFontFolderWithoutACacheIsScannedWithoutWritingTheConfiguredCacheFolder)
{
    const FontCacheListing before = ListFontCaches(FontCacheFolders(m_temp.Path()));
    RunWindowToItsMainScreen();
    EXPECT_EQ(0, m_result.exitStatus) << m_result.output;
    EXPECT_TRUE(std::filesystem::is_empty(m_temp.File("cache"))) << "the configured cache folder was written";
    EXPECT_EQ("", FontCacheChanges(before, ListFontCaches(FontCacheFolders(m_temp.Path()))));
    EXPECT_TRUE(PrivateFolders().empty()) << "the private cache folder outlived the program";
}

// A cache that was valid and went stale (a font was added to the folder since; short of memory, one
// that cannot be read is the same to fontconfig): rescanned, never rewritten where it is.
TEST_F(FontCacheTest, AStaleCacheIsRescannedWithoutBeingRewritten)
{
    if (!VX::Test::XvfbServer::HasProgram("fc-cache"))
        GTEST_SKIP() << "no fc-cache to make the cache with";
    const std::string conf = "FONTCONFIG_FILE=" + m_temp.File("fonts.conf");
    ASSERT_EQ(0, VX::Test::XvfbServer::Run({"env", conf, "fc-cache", m_temp.File("fonts")}));
    ASSERT_FALSE(std::filesystem::is_empty(m_temp.File("cache"))) << "fc-cache made no cache";
    // A second before the change, so that the folder's time differs from the one the cache records.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::filesystem::copy_file(m_temp.File("fonts/DejaVuSans.ttf"), m_temp.File("fonts/Copy.ttf"));
    const FontCacheListing before = ListFontCaches({m_temp.File("cache")});
    RunWindowToItsMainScreen();
    EXPECT_EQ(0, m_result.exitStatus) << m_result.output;
    EXPECT_EQ("", FontCacheChanges(before, ListFontCaches({m_temp.File("cache")})));
    EXPECT_TRUE(PrivateFolders().empty()) << "the private cache folder outlived the program";
}

// Where the program cannot have its private folder (the runtime folder and TMPDIR refused, /tmp
// read-only), or cannot read the configuration (FONTCONFIG_FILE names no file: fontconfig's
// fallback, which names the machine's cache), or both: the window still draws with its fonts, and
// fontconfig writes no cache but into the private folder: not into the configured cache folder, the
// machine's or the user's. A font folder of the user's that no cache holds is scanned each time.
TEST_F(FontCacheTest, NoCacheIsWrittenOutsideThePrivateFolderWhateverFails)
{
    const char* const unshare = "/usr/bin/unshare";
    const std::string data = m_temp.File("data");
    std::filesystem::create_directories(data + "/fonts");
    std::filesystem::copy_file(FontFile, data + "/fonts/UsersOwn.ttf");
    m_runner.SetEnv("XDG_DATA_HOME", data);
    // Anybody may write to it and it is not sticky: refused as a place for the private folder.
    const std::string open = m_temp.File("open");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    struct Case
    {
        const char* name;
        bool privateFolder;
        bool configurationRead;
    };
    const Case cases[] = {
        {"no private folder", false, true},
        {"no configuration", true, false},
        {"neither", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.privateFolder && (geteuid() != 0 || access(unshare, X_OK) != 0))
        {
            std::cout << "skipped without root and unshare: " << c.name << "\n";
            continue;
        }
        m_runner.SetEnv("FONTCONFIG_FILE", m_temp.File(c.configurationRead ? "fonts.conf" : "missing.conf"));
        m_runner.SetEnv("XDG_RUNTIME_DIR", c.privateFolder ? m_temp.File("run") : open);
        m_runner.SetEnv("TMPDIR", open);
        std::vector<std::string> watched = FontCacheFolders(m_temp.Path());
        watched.push_back(m_temp.File("cache"));
        const FontCacheListing before = ListFontCaches(watched);

        const std::vector<std::string> args = {"-DEBUG_CONSOLE", ImageOption()};
        if (c.privateFolder)
        {
            m_pid = Start(args);
        }
        else
        {
            // /tmp read-only in a mount namespace of the program's own; the test's folder stays
            // writable in it, and so does the single-instance guard's folder in /tmp (its own, in
            // the test's folder), which is used when the runtime folder is refused.
            ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
            mkdir(m_temp.File("guard").c_str(), 0700);
            std::vector<std::string> wrapped = {
                "-m",
                "--",
                "/bin/sh",
                "-c",
                "G=/tmp/$(id -u) && { [ -d \"$G\" ] || mkdir -m 0700 \"$G\"; } && "
                "mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp && "
                "mount --bind \"$T\" \"$T\" && mount -o remount,bind,rw \"$T\" && "
                "mount --bind \"$T/guard\" \"$G\" && mount -o remount,bind,rw \"$G\" && exec \"$0\" \"$@\"",
                FLASHWRIGHT_PROGRAM};
            wrapped.insert(wrapped.end(), args.begin(), args.end());
            m_runner.SetEnv("T", m_temp.Path());
            m_pid = m_runner.Start(unshare, wrapped);
        }
        ASSERT_GT(m_pid, 0);
        ASSERT_TRUE(WaitForOutput(m_pid, "LABEL_READY_FOR_UPDATE") && WaitForWindowShown(m_pid))
            << "no main screen\n"
            << m_runner.ReadOutput(m_pid);
        if (c.privateFolder)
        {
            EXPECT_EQ(std::set<std::string>{data + "/fonts"}, ScannedIntoPrivateFolders({data + "/fonts"}))
                << "the user's font folder was not scanned into the private folder";
        }
        else
        {
            EXPECT_TRUE(PrivateFolders().empty());
        }
        kill(m_pid, SIGTERM);
        m_result = m_runner.Wait(m_pid);
        m_pid = -1;
        EXPECT_EQ(0, m_result.exitStatus) << m_result.output;
        EXPECT_EQ(!c.privateFolder,
                  m_result.output.find("no private font cache folder can be made") != std::string::npos)
            << m_result.output;
        EXPECT_EQ(!c.configurationRead,
                  m_result.output.find("the font configuration cannot be read") != std::string::npos)
            << m_result.output;
        EXPECT_EQ("", FontCacheChanges(before, ListFontCaches(watched)));
        EXPECT_TRUE(PrivateFolders().empty()) << "the private cache folder outlived the program";
    }
}

// The private folder is removed on every ending but SIGKILL, also on those that skip the exit
// handlers (_exit, a signal's default action). The window runs on an X server of the test's own
// without core fonts, so that the start-up failure's box is zenity's, here a stand-in that answers
// when told to and else never; a configuration without fonts makes the start-up fail once the
// window system is up.
TEST_F(FontCacheTest, ThePrivateFolderGoesWithEveryEndingButSigkill)
{
    const std::string stubs = m_temp.File("stubs"), boxPid = m_temp.File("box.pid");
    ASSERT_EQ(mkdir(stubs.c_str(), 0700), 0);
    std::ofstream(stubs + "/zenity") << "#!/bin/sh\n[ -e '" << m_temp.File("answer")
                                     << "' ] && exit 0\necho $$ > '" << boxPid << ".tmp'\nmv '" << boxPid
                                     << ".tmp' '" << boxPid << "'\nexec sleep 600\n";
    ASSERT_EQ(chmod((stubs + "/zenity").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    m_runner.SetEnv("PATH", stubs + ":" + (path ? path : "/usr/bin:/bin"));
    std::ofstream(m_temp.File("no-fonts.conf")) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>"
                                                << m_temp.File("cache") << "</cachedir></fontconfig>\n";

    enum class Until
    {
        MainScreen,
        BoxShown,
        Ended
    };
    struct Case
    {
        const char* name;
        bool fonts;
        bool answered; // the box is answered at once
        Until until;   // what is waited for before the ending
        std::function<void(TestSupport::OwnXvfb&)> end;
        int status;
        int signal;
        bool left;
    };
    const auto send = [this](int signal)
    { return [this, signal](TestSupport::OwnXvfb&) { kill(m_pid, signal); }; };
    const Case cases[] = {
        {"the display is lost (its server ends)", true, false, Until::MainScreen,
         [](TestSupport::OwnXvfb& server) { server.Kill(); }, VX::Platform::ExitCodeDisplayLost, 0, false},
        {"a signal while the start-up failure's box is shown", false, false, Until::BoxShown, send(SIGTERM),
         -1, SIGTERM, false},
        {"another signal there", false, false, Until::BoxShown, send(SIGHUP), -1, SIGHUP, false},
        {"the start-up failure's box answered", false, true, Until::Ended, {}, 70, 0, false},
        {"closed by a signal while idle", true, false, Until::MainScreen, send(SIGTERM), 0, 0, false},
        {"SIGKILL, which nothing can catch", true, false, Until::MainScreen, send(SIGKILL), -1, SIGKILL,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_temp.File("run"));
        ASSERT_EQ(mkdir(m_temp.File("run").c_str(), 0700), 0);
        std::filesystem::remove(boxPid);
        std::filesystem::remove(m_temp.File("answer"));
        if (c.answered)
            std::ofstream(m_temp.File("answer")).close();
        TestSupport::OwnXvfb server;
        ASSERT_TRUE(server.Start({"-fp", "built-ins"})) << "no Xvfb";
        m_runner.SetEnv("DISPLAY", server.Name());
        m_runner.SetEnv("FONTCONFIG_FILE", m_temp.File(c.fonts ? "fonts.conf" : "no-fonts.conf"));
        m_pid = Start({"-DEBUG_CONSOLE", ImageOption()});
        ASSERT_GT(m_pid, 0);
        if (c.until == Until::MainScreen)
        {
            ASSERT_TRUE(WaitForOutput(m_pid, "LABEL_READY_FOR_UPDATE") && WaitForWindowShown(m_pid))
                << m_runner.ReadOutput(m_pid);
        }
        if (c.until == Until::BoxShown)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!std::filesystem::exists(boxPid) && std::chrono::steady_clock::now() < deadline &&
                   TestSupport::ProcessRunning(m_pid))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(std::filesystem::exists(boxPid)) << "no box\n" << m_runner.ReadOutput(m_pid);
        }
        if (c.until != Until::Ended)
        {
            EXPECT_EQ(1u, PrivateFolders().size()) << "no private folder while the program runs";
            c.end(server);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (TestSupport::ProcessRunning(m_pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(TestSupport::ProcessRunning(m_pid)) << "the program did not end";
        if (TestSupport::ProcessRunning(m_pid))
            kill(m_pid, SIGKILL);
        m_result = m_runner.Wait(m_pid);
        m_pid = -1;
        if (std::filesystem::exists(boxPid))
        {
            int box = 0;
            std::ifstream(boxPid) >> box;
            if (box > 0)
                kill(box, SIGKILL);
        }
        EXPECT_EQ(c.status, m_result.exitStatus) << m_result.output;
        EXPECT_EQ(c.signal, m_result.signal) << m_result.output;
        EXPECT_EQ(c.left, !PrivateFolders().empty()) << m_result.output;
    }
}

} // namespace
} // namespace apptest
