// The built program while it waits on a dialog that runs in a process of its own: the file dialog's
// program (a stand-in for zenity that never answers) and the start-up failure's message box, with
// a signal sent meanwhile or the dialog's process killed by somebody else. What the program does is
// read from its exit and its debug lines; what is left of the dialog, from /proc.
#include "MainWindow.h"
#include "ProgramFixture.h"
#include "Support/OwnXvfb.h"
#include "Support/Processes.h"

#include "Support/XvfbServer.h"
#include "VXFramework/Application/MFCFrameworkApp.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A namespace of its own: the suite is built as one unit, beside other files' helpers.
namespace apptest::modalwait
{

// A process by its pid and start time, so that a pid used again names nothing.
struct Process
{
    int pid = 0;
    unsigned long long started = 0;
};

// The fields of /proc/<pid>/stat after the command's name (the state first); empty when none.
std::vector<std::string> StatFields(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t end = text.rfind(") ");
    std::vector<std::string> fields;
    if (end == std::string::npos)
        return fields;
    std::istringstream rest(text.substr(end + 2));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

Process Identify(int pid)
{
    const std::vector<std::string> fields = StatFields(pid);
    // The start time is field 22 of the line, the 20th after the name.
    return fields.size() > 19 ? Process{pid, std::stoull(fields[19])} : Process{pid, 0};
}

// Still running: there, the same process, and not merely waiting to be reaped.
bool Running(const Process& process)
{
    const std::vector<std::string> fields = StatFields(process.pid);
    return fields.size() > 19 && fields[0] != "Z" && std::stoull(fields[19]) == process.started;
}

// The processes whose parent is pid.
std::vector<Process> ChildrenOf(int pid)
{
    std::vector<Process> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::vector<std::string> fields = StatFields(std::stoi(name));
        if (fields.size() > 19 && fields[1] == std::to_string(pid))
            children.push_back({std::stoi(name), std::stoull(fields[19])});
    }
    return children;
}

using TestSupport::WaitFor;

// How long a process may take to reach a state on a loaded machine (under a sanitizer): far less
// than the stand-ins would hang (600 s).
constexpr int Deadline = 30000;

int ReadPid(const std::string& file)
{
    std::ifstream in(file);
    int pid = 0;
    in >> pid;
    return pid;
}

void WriteScript(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), 0700);
}

// A font the X server serves for SDL's own message box, which asks for
// "-*-*-medium-r-normal--*-120-*-*-*-*-ISO8859-1": printable ASCII, each a hollow box.
void WriteBoxFont(const std::string& folder)
{
    const char* const name = "-misc-boxes-medium-r-normal--12-120-75-75-c-60-iso8859-1";
    std::ofstream font(folder + "/boxes.bdf");
    font << "STARTFONT 2.1\nFONT " << name << "\nSIZE 12 75 75\nFONTBOUNDINGBOX 6 12 0 -2\n"
         << "STARTPROPERTIES 2\nFONT_ASCENT 10\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 95\n";
    for (int c = 32; c < 127; ++c)
    {
        font << "STARTCHAR c" << c << "\nENCODING " << c
             << "\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 6 12 0 -2\nBITMAP\n";
        for (int row = 0; row < 12; ++row)
            font << (c == 32 ? "00" : row == 0 || row == 11 ? "FC" : "84") << "\n";
        font << "ENDCHAR\n";
    }
    font << "ENDFONT\n";
    std::ofstream(folder + "/fonts.dir") << "1\nboxes.bdf " << name << "\n";
}

// An X server of the test's own with the given font path, so that whether SDL can draw its own
// message box (it needs a core font) is the test's choice.
class OwnXvfb : public TestSupport::OwnXvfb
{
public:
    bool Start(const std::string& fontPath) { return TestSupport::OwnXvfb::Start({"-fp", fontPath}); }

    // Whether a window is shown on it (the only client that makes one is the message box).
    bool ShowsAWindow() const
    {
        Display* display = XOpenDisplay(Name().c_str());
        if (!display)
            return false;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        bool shown = false;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        {
            for (unsigned int i = 0; i < count && !shown; ++i)
            {
                XWindowAttributes attributes{};
                shown = XGetWindowAttributes(display, children[i], &attributes) &&
                        attributes.map_state == IsViewable;
            }
            if (children)
                XFree(children);
        }
        XCloseDisplay(display);
        return shown;
    }
};

class ModalWaitTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (const std::string why = UseTheTestDisplay({"xdotool"}); !why.empty())
            GTEST_SKIP() << why;
        // The stand-ins' folder, first on PATH; only this user can write it.
        m_stubs = m_temp.File("stubs");
        mkdir(m_stubs.c_str(), 0700);
        const char* path = std::getenv("PATH");
        m_runner.SetEnv("PATH", m_stubs + ":" + (path ? path : "/usr/bin:/bin"));
    }
    void TearDown() override
    {
        EndIfRunning(m_pid);
        for (const Process& left : m_dialog)
            if (Running(left))
                kill(left.pid, SIGKILL);
    }

    // A zenity that never answers (unless the file "cancel" exists: then it is dismissed at once):
    // it notes its pid, and that of a process it starts which keeps its output open, then waits
    // for that process. Each pid file appears whole (written aside, then renamed): the test reads
    // it as soon as it exists.
    void FileDialogStandIn()
    {
        const std::string opened = m_temp.File("dialog.pid"), helper = m_temp.File("helper.pid"),
                          tmp = m_temp.File("dialog.tmp");
        WriteScript(m_stubs + "/zenity", "#!/bin/sh\necho $$ > '" + tmp + "'\nmv '" + tmp + "' '" + opened +
                                             "'\n[ -e '" + m_temp.File("cancel") +
                                             "' ] && exit 1\nsleep 600 &\necho $! > '" + tmp + "'\nmv '" +
                                             tmp + "' '" + helper + "'\nwait\n");
    }

    // The window with no image, shown, on the screen that offers SELECT FIRMWARE FILE.
    void OpenWithoutImage()
    {
        m_pid = Start({"-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_temp.File("none.bin"), "-DEBUG_CONSOLE"});
        ASSERT_GT(m_pid, 0);
        ASSERT_TRUE(WaitFor([&] { return Output().find("focus=selectfile") != std::string::npos; }, 60000))
            << Output();
        ASSERT_TRUE(WaitForWindowShown(m_pid)) << Output();
    }

    // SELECT FIRMWARE FILE, clicked once; the stand-in and the process it started.
    void OpenTheFileDialog()
    {
        const std::string opened = m_temp.File("dialog.pid");
        ASSERT_EQ(
            VX::Test::XvfbServer::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                       "--name", WindowTitle, "mousemove", "--window", "%1",
                                       std::to_string(SelectFileX), std::to_string(ButtonY), "click", "1"}),
            0);
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(opened); }, Deadline))
            << "the dialog never opened\n"
            << Output();
        if (std::filesystem::exists(m_temp.File("cancel")))
            return;
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_temp.File("helper.pid")); }, Deadline));
        m_dialog = {Identify(ReadPid(opened)), Identify(ReadPid(m_temp.File("helper.pid")))};
        for (const Process& process : m_dialog)
            ASSERT_TRUE(Running(process)) << process.pid;
    }

    // The program ends by itself within the time given; its result.
    ProgramResult Ends(int milliseconds)
    {
        const Process program = Identify(m_pid);
        EXPECT_TRUE(WaitFor([&] { return !Running(program); }, milliseconds)) << "the program did not end\n"
                                                                              << Output();
        if (Running(program))
            kill(m_pid, SIGKILL);
        const ProgramResult result = m_runner.Wait(m_pid);
        m_pid = -1;
        return result;
    }

    // Everything of the dialog has ended (waits a little for a kill to be carried out).
    void ExpectTheDialogGone()
    {
        for (const Process& process : m_dialog)
            EXPECT_TRUE(WaitFor([&] { return !Running(process); }, Deadline))
                << "process " << process.pid << " is left";
    }

    std::string Output() const { return m_runner.ReadOutput(m_pid); }
    std::string Settings(const char* name) const
    {
        return m_temp.File(std::string("config/Corvane/Flashwright/") + name);
    }

    std::string m_stubs;
    int m_pid = -1;
    std::vector<Process> m_dialog;
};

// SIGTERM and SIGHUP while the file dialog's program hangs end the program at once, as SIGTERM
// does when it is idle (here: after a dialog that was dismissed): the window closed, its place
// kept, status 0; and nothing of the dialog is left.
TEST_F(ModalWaitTest, SignalWhileTheFileDialogIsOpenEndsTheProgramAndTheDialog)
{
    struct Case
    {
        const char* name;
        int signal;
        bool dialogOpen; // else it was dismissed, and the window is idle
    };
    const Case cases[] = {
        {"SIGTERM, idle", SIGTERM, false},
        {"SIGTERM, the file dialog open", SIGTERM, true},
        {"SIGHUP, the file dialog open", SIGHUP, true},
    };
    FileDialogStandIn();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const char* file : {"dialog.pid", "helper.pid", "cancel"})
            std::filesystem::remove(m_temp.File(file));
        std::filesystem::remove(Settings("WP"));
        m_dialog.clear();
        if (!c.dialogOpen)
            std::ofstream(m_temp.File("cancel")).close();
        OpenWithoutImage();
        const size_t before = Output().size();
        OpenTheFileDialog();
        // Dismissed, the dialog has returned once the screen is drawn again.
        if (!c.dialogOpen)
        {
            ASSERT_TRUE(
                WaitFor([&] { return Output().find("screen: ", before) != std::string::npos; }, Deadline))
                << Output();
        }
        ASSERT_FALSE(std::filesystem::exists(Settings("WP")));
        kill(m_pid, c.signal);
        const ProgramResult r = Ends(Deadline);
        EXPECT_EQ(r.signal, 0) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_TRUE(std::filesystem::exists(Settings("WP"))) << "the window's place was not kept";
        ExpectTheDialogGone();
    }
}

// The dialog's program killed by another process while a process it started still holds its
// output open: the program takes the dialog as ended (what it left is ended too), goes on, and a
// later SIGTERM ends it.
TEST_F(ModalWaitTest, FileDialogProgramKilledByAnotherProcessLetsTheProgramGoOn)
{
    FileDialogStandIn();
    OpenWithoutImage();
    OpenTheFileDialog();
    const size_t before = Output().size();
    kill(m_dialog[0].pid, SIGKILL);
    // The screen is drawn again once the dialog has returned.
    EXPECT_TRUE(WaitFor([&] { return Output().find("screen: ", before) != std::string::npos; }, Deadline))
        << "the program still waits for the dialog\n"
        << Output();
    ExpectTheDialogGone();
    kill(m_pid, SIGTERM);
    const ProgramResult r = Ends(Deadline);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
}

// The start-up failure's box (the HID library cannot be loaded), drawn by SDL in a copy of the
// program, or shown by zenity where SDL cannot draw it: SIGTERM ends the program, the box with it,
// and nothing keeps the single-instance lock, so the next start runs.
TEST_F(ModalWaitTest, SignalWhileTheStartupFailureBoxIsShownEndsTheBoxToo)
{
    struct Case
    {
        const char* name;
        bool serverHasFont; // SDL draws the box itself; else it fails and runs zenity
    };
    const Case cases[] = {
        {"the box drawn by a copy of the program", true},
        {"the box shown by zenity", false},
    };
    const std::string fonts = m_temp.File("fonts");
    mkdir(fonts.c_str(), 0755);
    WriteBoxFont(fonts);
    // Never answers.
    WriteScript(m_stubs + "/zenity", "#!/bin/sh\necho $$ > '" + m_temp.File("box.tmp") + "'\nmv '" +
                                         m_temp.File("box.tmp") + "' '" + m_temp.File("box.pid") +
                                         "'\nexec sleep 600\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_temp.File("box.pid"));
        OwnXvfb server;
        ASSERT_TRUE(server.Start(c.serverHasFont ? "built-ins," + fonts : "built-ins"));
        m_runner.SetEnv("DISPLAY", server.Name());
        m_runner.SetEnv("FLASHWRIGHT_HID_LIBRARY", m_temp.File("no-such-library.so"));
        m_pid = Start({ImageOption()});
        ASSERT_GT(m_pid, 0);
        if (c.serverHasFont)
        {
            ASSERT_TRUE(WaitFor([&] { return server.ShowsAWindow(); }, Deadline)) << "no box\n" << Output();
            m_dialog = ChildrenOf(m_pid);
            ASSERT_FALSE(m_dialog.empty());
        }
        else
        {
            ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_temp.File("box.pid")); }, Deadline))
                << "no box\n"
                << Output();
            m_dialog = {Identify(ReadPid(m_temp.File("box.pid")))};
        }
        kill(m_pid, SIGTERM);
        const ProgramResult r = Ends(Deadline);
        EXPECT_EQ(r.signal, SIGTERM) << r.output;
        ExpectTheDialogGone();

        // The next start is not taken for a second instance.
        m_runner.UnsetEnv("DISPLAY");
        m_runner.SetEnv("FLASHWRIGHT_HID_LIBRARY", FWSIM_LIBRARY_PATH);
        const ProgramResult next = Run({"-RETURN_UPDATE_MODE_STATUS", ImageOption()});
        EXPECT_NE(next.exitStatus, VX::ExitCodeOtherInstance) << next.output;
        EXPECT_EQ(next.output.find("another instance is running"), std::string::npos) << next.output;
        EXPECT_EQ(next.signal, 0) << next.output;
    }
}

// Where SDL cannot draw the box itself it runs zenity: only one from a PATH folder no other user can
// write, never one planted in a folder anybody may write to, even when that folder comes first.
TEST_F(ModalWaitTest, TheBoxNeverRunsAZenityAnotherUserCouldPlant)
{
    const std::string open = m_temp.File("open");
    mkdir(open.c_str(), 0777);
    chmod(open.c_str(), 0777);
    WriteScript(open + "/zenity", "#!/bin/sh\ntouch '" + m_temp.File("planted.ran") + "'\nexec sleep 600\n");
    WriteScript(m_stubs + "/zenity", "#!/bin/sh\necho $$ > '" + m_temp.File("box.tmp") + "'\nmv '" +
                                         m_temp.File("box.tmp") + "' '" + m_temp.File("box.pid") +
                                         "'\nexec sleep 600\n");
    const char* path = std::getenv("PATH");
    m_runner.SetEnv("PATH", open + ":" + m_stubs + ":" + (path ? path : "/usr/bin:/bin"));
    OwnXvfb server;
    ASSERT_TRUE(server.Start("built-ins"));
    m_runner.SetEnv("DISPLAY", server.Name());
    m_runner.SetEnv("FLASHWRIGHT_HID_LIBRARY", m_temp.File("no-such-library.so"));
    m_pid = Start({ImageOption()});
    ASSERT_GT(m_pid, 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_temp.File("box.pid")); }, Deadline))
        << "no box\n"
        << Output();
    m_dialog = {Identify(ReadPid(m_temp.File("box.pid")))};
    EXPECT_FALSE(std::filesystem::exists(m_temp.File("planted.ran")))
        << "a zenity another user could plant ran";
    kill(m_pid, SIGTERM);
    const ProgramResult r = Ends(Deadline);
    EXPECT_EQ(r.signal, SIGTERM) << r.output;
    ExpectTheDialogGone();
    EXPECT_FALSE(std::filesystem::exists(m_temp.File("planted.ran")));
}

} // namespace apptest::modalwait
