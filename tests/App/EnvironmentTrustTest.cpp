// Root started with another user's environment (as `sudo -E` or `su -m` leave it) runs nothing of
// theirs through it: the file dialog (the real zenity) loads no GTK module their settings name, the
// window comes up although their compose file includes their FIFO, and fontconfig reads neither the
// file nor the path they name. A caller whose folders pass keeps what it gave: its own module still
// loads. A private home made for a user without one is gone when the program ends.
#include "MainWindow.h"
#include "ProgramFixture.h"

#include "Support/OtherUser.h"
#include "Support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace apptest
{
namespace
{

constexpr uid_t Them = 54333;
// A user the password database does not know: no home of their own to fall back to.
constexpr uid_t Nobody = 54334;

// Whether the path names something, without following a link or opening a FIFO.
bool Exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

// The folders whose names begin with the prefix in the folder.
std::vector<std::string> Named(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

class EnvironmentTrustTest : public ProgramTest
{
protected:
    void TearDown() override { EndIfRunning(m_pid); }

    // Waits for the window, ends the program with SIGTERM (it is idle) and returns its output.
    ProgramResult EndBySignal()
    {
        kill(m_pid, SIGTERM);
        const ProgramResult r = m_runner.Wait(m_pid);
        m_pid = -1;
        return r;
    }

    // File > Select Firmware File, clicked once each, the moment the window says it is shown.
    // Whether the dialog's window came up.
    bool OpenTheFileDialog()
    {
        constexpr int FileX = 30, TitleY = 10, SelectItemX = 40, SelectItemY = 30;
        // As a user would: the window holds the focus first.
        EXPECT_EQ(VX::Test::XvfbServer::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                             "--name", WindowTitle, "windowfocus", "--sync", "%1"}),
                  0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (const auto& [x, y] : {std::pair{FileX, TitleY}, std::pair{SelectItemX, SelectItemY}})
        {
            EXPECT_EQ(
                VX::Test::XvfbServer::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                           "--name", WindowTitle, "mousemove", "--window", "%1",
                                           std::to_string(x), std::to_string(y), "click", "1"}),
                0);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return VX::Test::XvfbServer::Run({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible",
                                          "--name", "Select Firmware File"}) == 0;
    }

    // Their folder, theirs from the top: a module of theirs, one home with their GTK settings and
    // font configuration naming it and a cache folder of theirs, one with their compose file
    // including their FIFO, and a folder with a FIFO for fontconfig's file. Whether all was made.
    bool PlantTheirs()
    {
        m_theirs = m_temp.File("theirs");
        const std::string theirs = m_theirs, gtkHome = theirs + "/gtk", composeHome = theirs + "/compose";
        const auto give = [&](const std::string& path)
        {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            return path;
        };
        if (mkdir(theirs.c_str(), 0755) != 0)
            return false;
        std::filesystem::copy_file(MARK_MODULE_PATH, give(theirs + "/libmark.so"));
        std::ofstream(give(gtkHome + "/.config/gtk-3.0/settings.ini"))
            << "[Settings]\ngtk-modules=" << theirs << "/libmark.so\n";
        std::ofstream(give(gtkHome + "/.config/fontconfig/fonts.conf"))
            << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << theirs
            << "/fc-cache</cachedir></fontconfig>\n";
        std::ofstream(give(composeHome + "/.XCompose")) << "include \"" << theirs << "/fifo\"\n";
        if (mkfifo((theirs + "/fifo").c_str(), 0644) != 0 ||
            mkdir((theirs + "/fontconfig").c_str(), 0755) != 0 ||
            mkfifo((theirs + "/fontconfig/fonts.conf").c_str(), 0644) != 0)
            return false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(theirs))
            if (lchown(entry.path().c_str(), Them, Them) != 0)
                return false;
        return chown(theirs.c_str(), Them, Them) == 0;
    }

    int m_pid = -1;
    std::string m_theirs;
};

// Each case plants what the other user (or, last, root itself) gives, starts the window on the
// missing image, and when the case opens the dialog, opens it once the window is shown.
TEST_F(EnvironmentTrustTest, RootRunsNothingOfAnotherUsersThroughTheEnvironment)
{
#ifdef FW_SANITIZED_BUILD
    GTEST_SKIP() << "the window road's scenarios run in the plain build";
#endif
    if (const std::string why = TestSupport::OtherUser::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = UseTheTestDisplay({"xdotool"}); !why.empty())
        GTEST_SKIP() << why;
    const bool zenity = VX::Test::XvfbServer::HasProgram("zenity");

    ASSERT_TRUE(PlantTheirs());
    const std::string theirs = m_theirs, gtkHome = theirs + "/gtk", composeHome = theirs + "/compose";
    const auto give = [&](const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return path;
    };

    // Root's own module, named by root's own settings.
    const std::string roots = m_temp.File("roots");
    std::filesystem::copy_file(MARK_MODULE_PATH, give(roots + "/libmark.so"));
    std::ofstream(give(roots + "/config/gtk-3.0/settings.ini"))
        << "[Settings]\ngtk-modules=" << roots << "/libmark.so\n";

    struct Case
    {
        const char* name;
        std::map<std::string, std::string> set;
        bool dialog;      // File > Select Firmware File
        std::string mark; // the module's mark file
        bool marked;      // the module is to be loaded
        std::string said; // on stderr
    };
    const Case cases[] = {
        {"their GTK settings name a module of theirs",
         {{"HOME", gtkHome}},
         true,
         theirs + "/libmark.so.loaded",
         false,
         "HOME=" + gtkHome + " is replaced by "},
        {"their compose file includes their FIFO",
         {{"HOME", composeHome}},
         false,
         "",
         false,
         "HOME=" + composeHome + " is replaced by "},
        {"XCOMPOSEFILE names their compose file",
         {{"XCOMPOSEFILE", composeHome + "/.XCompose"}},
         false,
         "",
         false,
         "XCOMPOSEFILE=" + composeHome + "/.XCompose is left out"},
        {"FONTCONFIG_FILE names their FIFO",
         {{"FONTCONFIG_FILE", theirs + "/fifo"}},
         true,
         "",
         false,
         "FONTCONFIG_FILE=" + theirs + "/fifo is left out"},
        {"FONTCONFIG_PATH names their folder",
         {{"FONTCONFIG_PATH", theirs + "/fontconfig"}},
         true,
         "",
         false,
         "FONTCONFIG_PATH=" + theirs + "/fontconfig is left out"},
        {"root's own settings name root's own module",
         {{"XDG_CONFIG_HOME", roots + "/config"}},
         true,
         roots + "/libmark.so.loaded",
         true,
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.dialog && !zenity)
        {
            std::cout << "skipped, no zenity beside Xvfb: " << c.name << "\n";
            continue;
        }
        m_runner.SetEnv("HOME", m_temp.Path());
        m_runner.UnsetEnv("XDG_CONFIG_HOME");
        m_runner.UnsetEnv("XCOMPOSEFILE");
        m_runner.UnsetEnv("FONTCONFIG_PATH");
        // The fixture's fonts are the system's (its cache written where the test keeps it).
        ASSERT_EQ(MakeOwnFontCache(), 0);
        for (const auto& [name, value] : c.set)
        {
            if (name == "FONTCONFIG_PATH")
                m_runner.UnsetEnv("FONTCONFIG_FILE");
            m_runner.SetEnv(name, value);
        }
        m_runner.SetEnv("PATH", "/usr/bin:/bin");
        m_pid = Start({"-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_temp.File("none.bin"), "-DEBUG_CONSOLE"});
        ASSERT_GT(m_pid, 0);
        if (!WaitForOutput(m_pid, "window: shown"))
        {
            ADD_FAILURE() << "the window never came up\n" << m_runner.ReadOutput(m_pid);
            EndIfRunning(m_pid);
            m_pid = -1;
            continue;
        }
        EXPECT_TRUE(WaitForOutput(m_pid, "file=LABEL_FIRMARE_FILE_INVALID")) << "the screen was not drawn";
        if (c.dialog)
        {
            EXPECT_TRUE(OpenTheFileDialog()) << "the file dialog did not open\n"
                                             << m_runner.ReadOutput(m_pid);
        }
        const ProgramResult r = EndBySignal();
        if (!c.said.empty())
        {
            EXPECT_EQ(Occurrences(r.output, c.said), 1u) << r.output;
        }
        else
        {
            EXPECT_EQ(r.output.find("for the libraries and the programs started"), std::string::npos)
                << r.output;
        }
        if (!c.mark.empty())
        {
            EXPECT_EQ(Exists(c.mark), c.marked) << c.mark;
        }
        EXPECT_FALSE(Exists(theirs + "/fc-cache")) << "fontconfig wrote a cache into their folder";
        for (const std::string& home : {gtkHome, composeHome})
            EXPECT_FALSE(Exists(home + "/.cache") || Exists(home + "/.local"))
                << "a folder was made in " << home;
        std::filesystem::remove(roots + "/libmark.so.loaded");
    }
}

// The same as one caller, under strace: nothing the program or the dialog starts opens, makes or
// renames anything below their folder. Only the folder checks' own walks (a folder opened without
// following a link, or O_PATH) and the display's authority file, the one thing taken as given, may
// reach there.
TEST_F(EnvironmentTrustTest, NothingBelowTheirFolderIsOpenedMadeOrRenamed)
{
#ifdef FW_SANITIZED_BUILD
    GTEST_SKIP() << "the window road's scenarios run in the plain build";
#endif
    if (const std::string why = TestSupport::OtherUser::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = UseTheTestDisplay({"xdotool", "zenity"}); !why.empty())
        GTEST_SKIP() << why;
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/strace to follow what is opened";
    ASSERT_TRUE(PlantTheirs());
    const std::string theirs = m_theirs;
    ASSERT_EQ(MakeOwnFontCache(), 0);
    m_runner.SetEnv("HOME", theirs + "/gtk");
    m_runner.UnsetEnv("XDG_CONFIG_HOME");
    m_runner.SetEnv("XCOMPOSEFILE", theirs + "/compose/.XCompose");
    m_runner.SetEnv("FONTCONFIG_FILE", theirs + "/fifo");
    m_runner.SetEnv("XDG_DATA_DIRS", theirs + ":/usr/share");
    m_runner.SetEnv("PATH", "/usr/bin:/bin");
    const std::string traces = m_temp.File("traces");
    ASSERT_EQ(mkdir(traces.c_str(), 0700), 0);
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    m_pid = m_runner.Start("/usr/bin/strace",
                           {"-ff", "-y", "-o", traces + "/trace", "-e",
                            "trace=open,openat,mkdir,mkdirat,rename,renameat,renameat2", FLASHWRIGHT_PROGRAM,
                            "-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_temp.File("none.bin"), "-DEBUG_CONSOLE"});
    ASSERT_GT(m_pid, 0);
    ASSERT_TRUE(WaitForOutput(m_pid, "window: shown")) << "the window never came up\n"
                                                       << m_runner.ReadOutput(m_pid);
    EXPECT_TRUE(OpenTheFileDialog()) << "the file dialog did not open\n" << m_runner.ReadOutput(m_pid);
    // The program itself, not strace, is ended: the window's process says its id.
    std::string pidText;
    {
        const std::string file = m_temp.File("window-pid");
        VX::Test::XvfbServer::Run({"sh", "-c",
                                   "xdotool search --onlyvisible --name '" + std::string(WindowTitle) +
                                       "' getwindowpid %1 > '" + file + "'"});
        std::ifstream in(file);
        std::getline(in, pidText);
    }
    ASSERT_FALSE(pidText.empty()) << "the window's process is not known";
    kill(std::stoi(pidText), SIGTERM);
    const ProgramResult r = m_runner.Wait(m_pid);
    m_pid = -1;

    std::string reached;
    size_t lines = 0;
    for (const auto& entry : std::filesystem::directory_iterator(traces))
    {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line); ++lines)
        {
            const size_t result = line.rfind(") = ");
            if (line.find(theirs) == std::string::npos || result == std::string::npos ||
                line.compare(result + 4, 1, "-") == 0)
                continue;
            const bool walk =
                line.find("O_PATH") != std::string::npos ||
                (line.find("O_NOFOLLOW") != std::string::npos &&
                 line.find("O_DIRECTORY") != std::string::npos && line.find("O_CREAT") == std::string::npos);
            if (!walk && line.find(".Xauthority") == std::string::npos)
                reached += line + "\n";
        }
    }
    EXPECT_GT(lines, 0u) << "strace recorded nothing\n" << r.output;
    EXPECT_TRUE(reached.empty()) << "reached below their folder:\n" << reached;
}

// A user the password database does not know, started with a HOME another user could change: the
// program and its children get a private empty home, which is gone after the program's own end
// and after SIGTERM.
TEST_F(EnvironmentTrustTest, APrivateHomeIsRemovedAtTheEnd)
{
    if (const std::string why = TestSupport::OtherUser::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TestSupport::OtherUser user(Nobody, Nobody);
    const std::string program = user.AddProgram(FLASHWRIGHT_PROGRAM);
    const std::string hidLibrary = program.empty() ? "" : user.Add(FWSIM_LIBRARY_PATH);
    if (hidLibrary.empty())
        GTEST_SKIP() << "cannot give user " << user.Uid() << " the program: " << user.Problem();
    const std::string folder = user.Folder();
    // Where temporary folders go: sticky, as /tmp is, so the test can look in.
    const std::string tmp = m_temp.File("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    ASSERT_EQ(chmod(tmp.c_str(), 01777), 0);
    // The HOME given: root's, open to all.
    const std::string open = m_temp.File("open");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(m_temp.Path().c_str(), 0755), 0);

    const TestSupport::FwSimFiles files = TestSupport::FwSimFilesIn(folder);
    m_scenario.present = false;
    ASSERT_TRUE(fwsim::WriteScenarioFile(files.scenario, m_scenario));
    std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"},
                                              {"HOME", open},
                                              {"TMPDIR", tmp},
                                              {"XDG_CONFIG_HOME", folder + "/config"},
                                              {"VX_COMMON_APPDATA", folder + "/common"}};
    for (const auto& [name, value] : TestSupport::FwSimVariables(files, hidLibrary))
        env[name] = value;

    // Without an image the program looks for the controller, says it found none and ends; SIGTERM
    // comes while it waits a minute to look again.
    struct Case
    {
        const char* name;
        bool signal;
    };
    const Case cases[] = {
        {"the program's own end", false},
        {"SIGTERM", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        env["FLASHWRIGHT_CONNECT_RETRY_MS"] = c.signal ? "60000" : "0";
        const std::string output = m_temp.File(std::string("output-") + (c.signal ? "signal" : "end"));
        const int pid = user.Start(
            {program, "-SILENT", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + folder + "/none.bin"}, env, output);
        ASSERT_GT(pid, 0);
        const auto read = [&output]
        {
            std::ifstream in(output);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        if (c.signal)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Said first thing; the search then waits a minute for the controller.
            while (read().find(" is replaced by ") == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline && TestSupport::ProcessRunning(pid))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(Named(tmp, "flashwright-home.").size(), 1u) << "no private home while it runs\n"
                                                                  << read();
            kill(pid, SIGTERM);
        }
        const TestSupport::OtherUser::Outcome outcome = user.Wait(pid);
        ASSERT_TRUE(outcome.ran) << outcome.whyNot;
        const std::string said = read();
        EXPECT_EQ(Occurrences(said, "HOME=" + open + " is replaced by " + tmp + "/flashwright-home."), 1u)
            << said;
        EXPECT_TRUE(Named(tmp, "flashwright-home.").empty()) << "the private home is left behind\n" << said;
    }
}

} // namespace
} // namespace apptest
