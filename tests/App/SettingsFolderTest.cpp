// Where the settings are kept: root started with XDG_CONFIG_HOME inside another user's folder (as
// `su` without `-` leaves it) reads and writes nothing there, nor through a link of theirs; a sound
// folder keeps the settings from run to run. The machine-wide folder is checked the same way.
#include "MainWindow.h"
#include "ProgramFixture.h"

#include "App/Application.h"
#include "Support/OtherUser.h"
#include "Support/Processes.h"
#include "Support/ScopedEnv.h"
#include "Support/X11CloseMessage.h"
#include "Support/XvfbServer.h"
#include "VXFramework/Application/FrameworkApp.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace apptest
{
namespace
{

constexpr const char* Refused = "are neither read nor written";

// Every entry at and below the path as lstat sees it (kind, owner, mode, size, change times and
// where a link leads): two equal snapshots mean nothing was made, removed or written there.
std::map<std::string, std::string> Snapshot(const std::string& path)
{
    std::map<std::string, std::string> entries;
    const auto add = [&entries](const std::filesystem::path& entry)
    {
        struct stat st
        {
        };
        if (::lstat(entry.c_str(), &st) != 0)
            return;
        std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                           std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) +
                           "." + std::to_string(st.st_ctim.tv_nsec);
        if (S_ISLNK(st.st_mode))
            text += " -> " + std::filesystem::read_symlink(entry).string();
        entries[entry.string()] = text;
    };
    add(path);
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        add(it->path());
    return entries;
}

std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The settings are read when the window road opens; the main window keeps its place in the same
// folder when it closes. Each run opens the window, waits for its first screen and closes it as a
// window manager's close box does.
class SettingsFolderTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (const std::string why = UseTheWindowRoad(); !why.empty())
            GTEST_SKIP() << why;
        m_scenario.latencyMs = 0;
    }

    ProgramResult OpenAndClose()
    {
        const int pid = Start({ImageOption(), "-DEBUG_CONSOLE"});
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(WaitForOutput(pid, "screen: r=") && WaitForWindowShown(pid))
            << "the window never showed\n"
            << m_runner.ReadOutput(pid);
        // The close message, once: the shown window takes it.
        if (Display* display = XOpenDisplay(VX::Test::XvfbServer::GetDisplayName().c_str()))
        {
            const Window window = FindWindowNamed(display, DefaultRootWindow(display), WindowTitle);
            EXPECT_NE(window, 0u) << "no window named " << WindowTitle;
            if (window)
                TestSupport::SendCloseMessage(display, window);
            XCloseDisplay(display);
        }
        EXPECT_TRUE(TestSupport::WaitFor([pid] { return !TestSupport::ProcessRunning(pid); }, 30000))
            << "the close box did not end the program";
        if (TestSupport::ProcessRunning(pid))
            ::kill(pid, SIGKILL);
        return m_runner.Wait(pid);
    }
};

// Root with XDG_CONFIG_HOME in another user's folder, or reaching it through a link of theirs: the
// window opens with the default settings, stderr says once why, and nothing is made or written in
// their folder or wherever their link leads (not the settings, not the window's place).
TEST_F(SettingsFolderTest, RootWritesNothingIntoAnotherUsersFolderNorThroughTheirLink)
{
    if (const std::string why = TestSupport::OtherUser::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TestSupport::OtherUser user(54325, 54325);
    // The user's folder (0700, theirs) comes with the first file given to them.
    if (user.Add(m_imagePath).empty())
        GTEST_SKIP() << "cannot give user " << user.Uid() << " a folder: " << user.Problem();
    const std::string theirs = user.Folder();
    // A folder of root's own that their link may name: root trusts it, so only the link leads there.
    const std::string rootsOwn = m_temp.File("roots-own");
    ASSERT_EQ(mkdir(rootsOwn.c_str(), 0700), 0);
    // A sticky folder all may write, as /tmp is.
    const std::string sticky = m_temp.File("sticky");
    ASSERT_EQ(mkdir(sticky.c_str(), 0700), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);

    const auto theirFolder = [&](const std::string& path)
    {
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        ASSERT_EQ(chown(path.c_str(), user.Uid(), user.Gid()), 0) << path;
    };
    const auto theirLink = [&](const std::string& target, const std::string& link)
    {
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
        ASSERT_EQ(lchown(link.c_str(), user.Uid(), user.Gid()), 0) << link;
    };
    struct Case
    {
        const char* name;
        std::function<std::string()> plant; // makes what the case needs; XDG_CONFIG_HOME
        std::string refused;                // the folder stderr names
    };
    const Case cases[] = {
        {"their .config",
         [&]
         {
             theirFolder(theirs + "/a");
             theirFolder(theirs + "/a/.config");
             return theirs + "/a/.config";
         },
         theirs},
        {"a .config they have not made",
         [&]
         {
             theirFolder(theirs + "/b");
             return theirs + "/b/.config";
         },
         theirs},
        {"their link Corvane to a folder of theirs",
         [&]
         {
             theirFolder(theirs + "/c");
             theirFolder(theirs + "/c/.config");
             theirFolder(theirs + "/c/chosen");
             theirLink(theirs + "/c/chosen", theirs + "/c/.config/Corvane");
             return theirs + "/c/.config";
         },
         theirs},
        {"their link Corvane to a folder of root's own",
         [&]
         {
             theirFolder(theirs + "/d");
             theirFolder(theirs + "/d/.config");
             theirLink(rootsOwn, theirs + "/d/.config/Corvane");
             return theirs + "/d/.config";
         },
         theirs},
        // Nothing of theirs on the way but the link, which sits in a folder where anyone may make one.
        {"their link in a sticky folder to a folder of root's own",
         [&]
         {
             theirLink(rootsOwn, sticky + "/config");
             return sticky + "/config";
         },
         sticky + "/config"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string config = c.plant();
        m_runner.SetEnv("XDG_CONFIG_HOME", config);
        const auto theirsBefore = Snapshot(theirs);
        const auto rootsOwnBefore = Snapshot(rootsOwn);
        const auto stickyBefore = Snapshot(sticky);

        const ProgramResult r = OpenAndClose();
        EXPECT_EQ(0, r.exitStatus) << r.output;
        EXPECT_EQ(1u, Occurrences(r.output, Refused)) << r.output;
        EXPECT_NE(r.output.find("since another user could change " + c.refused + " ("), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("the defaults are used"), std::string::npos) << r.output;
        EXPECT_TRUE(Snapshot(theirs) == theirsBefore) << "root changed the user's folder";
        EXPECT_TRUE(Snapshot(rootsOwn) == rootsOwnBefore) << "root wrote where the user's link leads";
        EXPECT_TRUE(Snapshot(sticky) == stickyBefore);
        std::filesystem::remove(sticky + "/config");
    }
}

// A sound folder of root's own, as it stands or through root's own link: the settings are made
// there (the folders for root alone), read back and kept by the next run; the library is handed the
// folder the link leads to, and the link stays as it was.
TEST_F(SettingsFolderTest, ASoundFolderKeepsTheSettingsFromRunToRun)
{
    struct Case
    {
        const char* name;
        std::string asked; // XDG_CONFIG_HOME
        std::string real;  // where it leads
    };
    ASSERT_EQ(mkdir(m_temp.File("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink(m_temp.File("elsewhere").c_str(), m_temp.File("config-link").c_str()), 0);
    const Case cases[] = {
        {"a private folder", m_temp.File("config"), m_temp.File("config")},
        {"root's own link to a private folder", m_temp.File("config-link"), m_temp.File("elsewhere")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_runner.SetEnv("XDG_CONFIG_HOME", c.asked);
        const std::string folder = c.real + "/Corvane/Flashwright";
        const std::string file = folder + "/UserSettings.ini";

        const ProgramResult first = OpenAndClose();
        EXPECT_EQ(0, first.exitStatus) << first.output;
        EXPECT_EQ(first.output.find(Refused), std::string::npos) << first.output;
        const std::string written = ReadText(file);
        ASSERT_NE(written.find("CurrentSkinIndex=0\n"), std::string::npos) << written;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/WP")) << "the window's place was not kept";
        for (const std::string& made : {c.real + "/Corvane", folder})
        {
            struct stat st
            {
            };
            ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
            EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
        }
        EXPECT_TRUE(std::filesystem::is_symlink(m_temp.File("config-link")));

        // What the second run finds: an index out of range, and a key the program does not know.
        std::string changed = written;
        changed.replace(changed.find("CurrentSkinIndex=0"), 18, "CurrentSkinIndex=5");
        changed += "[Kept]\nMark=from the first run\n";
        WriteFileBytes(file, std::vector<uint8_t>(changed.begin(), changed.end()));

        const ProgramResult second = OpenAndClose();
        EXPECT_EQ(0, second.exitStatus) << second.output;
        const std::string kept = ReadText(file);
        // Read (the unknown key is kept), and written (the index brought back to the one skin).
        EXPECT_NE(kept.find("Mark=from the first run"), std::string::npos) << kept;
        EXPECT_NE(kept.find("CurrentSkinIndex=0\n"), std::string::npos) << kept;
        EXPECT_EQ(kept.find("CurrentSkinIndex=5"), std::string::npos) << kept;
    }
}

// The machine-wide settings folder ($VX_COMMON_APPDATA/Corvane/Flashwright) gets the user's check:
// one another user could change gives no settings file, makes nothing, and is told once however
// often the settings are asked for; below a sticky folder such as /tmp a folder of our own is fine.
TEST(SettingsFiles, TheMachinesFolderIsCheckedAsTheUsersIs)
{
    TempFolder temp;
    TestSupport::ScopedEnv config("XDG_CONFIG_HOME", temp.File("config").c_str());
    const bool root = geteuid() == 0;
    struct Case
    {
        const char* name;
        mode_t mode;       // of the folder VX_COMMON_APPDATA names
        bool theirCorvane; // Corvane is there already, another user's
        bool opened;
    };
    const Case cases[] = {
        {"a folder all may write", 0777, false, false},
        {"a folder its group may write", 0770, false, false},
        {"a sticky folder all may write", 01777, false, true},
        {"Corvane of another user in a sticky folder", 01777, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.theirCorvane && !root)
        {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        const std::string common = temp.File("common" + std::to_string(&c - cases));
        ASSERT_EQ(mkdir(common.c_str(), 0700), 0);
        ASSERT_EQ(chmod(common.c_str(), c.mode), 0);
        if (c.theirCorvane)
        {
            ASSERT_EQ(mkdir((common + "/Corvane").c_str(), 0755), 0);
            ASSERT_EQ(chown((common + "/Corvane").c_str(), 54327, 54327), 0);
        }
        TestSupport::ScopedEnv machine("VX_COMMON_APPDATA", common.c_str());
        const auto before = Snapshot(common);
        testing::internal::CaptureStderr();
        int32_t application = 0, user = 0;
        {
            VX::RCPtr<LApplication> app(new LApplication(VX::RCPtr<VX::LRefCountedObject>(),
                                                         VX::RCPtr<VX::LRefCountedObject>(), VX::String(u""),
                                                         VX::String(PREFWARDEN_LIBRARY_DIR)));
            application = app->GetSettingsFile(VX::SettingsFileApplication);
            EXPECT_EQ(application, app->GetSettingsFile(VX::SettingsFileApplication));
            user = app->GetSettingsFile(VX::SettingsFileUser);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(user, 0) << "the user's own folder is fine";
        if (c.opened)
        {
            EXPECT_NE(application, 0);
            EXPECT_EQ(said.find(Refused), std::string::npos) << said;
            EXPECT_TRUE(std::filesystem::is_directory(common + "/Corvane/Flashwright"));
            continue;
        }
        EXPECT_EQ(application, 0);
        EXPECT_EQ(1u, Occurrences(said, Refused)) << said;
        EXPECT_NE(said.find("the settings in " + common + "/Corvane/Flashwright"), std::string::npos) << said;
        EXPECT_TRUE(Snapshot(common) == before) << "something was made in the refused folder";
    }
}

} // namespace
} // namespace apptest
