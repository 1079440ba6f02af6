// The window's fonts are looked up with fontconfig, whose configuration names the cache folders.
// A cache fontconfig cannot use (none yet, or stale, or unreadable short of memory) makes it scan
// the font folder and write what it found into the first cache folder it may write to: as root,
// the machine's. The program's own configuration puts a private folder first, so the configured
// folders are only ever read. Here the configuration (FONTCONFIG_FILE) names a font folder of the
// test's and a cache folder that cannot be used; the window opens, draws its text, and ends.
#include "FontCaches.h"
#include "ProgramFixture.h"

#include "Support/XvfbServer.h"

#include <csignal>
#include <filesystem>
#include <fstream>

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
#ifdef FW_SANITIZED_BUILD
        GTEST_SKIP() << "the window road's scenarios run in the plain build";
#endif
        if (const std::string why = UseTheTestDisplay(); !why.empty())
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
    void TearDown() override
    {
        if (m_pid > 0 && kill(m_pid, 0) == 0)
        {
            kill(m_pid, SIGKILL);
            m_runner.Wait(m_pid);
        }
    }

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

    // Runs the window until it has drawn its main screen with the controller found (its labels
    // need the fonts), then ends it as the system would (SIGTERM: it is idle).
    void RunWindowToItsMainScreen()
    {
        m_pid = Start({"-DEBUG_CONSOLE", ImageOption()});
        ASSERT_GT(m_pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_runner.ReadOutput(m_pid).find("LABEL_READY_FOR_UPDATE") == std::string::npos)
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no main screen\n"
                                                                  << m_runner.ReadOutput(m_pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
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

} // namespace
} // namespace apptest
