// The built program's window under Xvfb with the simulated controller, driven as a user would with
// xdotool. The screen tells what it shows through its debug line ("-DEBUG_CONSOLE"); what the
// controller received is read from its transcript and flash file.
#include "ProgramFixture.h"

#include "Support/XvfbServer.h"

#include <csignal>

namespace apptest
{
namespace
{
const char* const WindowTitle = "Dulcevo Orvane Zet Firmware Updater";
// Button centres in the window (the skin's layout of the 480 x 320 screen).
constexpr int UpdateX = 96, ButtonY = 288, ExitX = 416, TryAgainX = 244;
} // namespace

class WindowRoadTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
#ifdef FW_SANITIZED_BUILD
        GTEST_SKIP() << "the window road's scenarios run in the plain build";
#endif
        if (!VX::Test::XvfbServer::Start() || !VX::Test::XvfbServer::HasProgram("xdotool"))
            GTEST_SKIP() << "no Xvfb or xdotool: " << VX::Test::XvfbServer::GetError();
        m_runner.SetEnv("DISPLAY", VX::Test::XvfbServer::GetDisplayName());
    }
    void TearDown() override
    {
        if (m_pid > 0 && kill(m_pid, 0) == 0)
        {
            kill(m_pid, SIGKILL);
            m_runner.Wait(m_pid);
        }
    }

    void Open(std::vector<std::string> args = {})
    {
        args.push_back("-DEBUG_CONSOLE");
        m_pid = Start(args);
        ASSERT_GT(m_pid, 0);
    }
    // Waits (up to 20 s) for a screen line holding every part; the line found, else empty.
    std::string WaitForScreen(const std::vector<std::string>& parts, size_t from = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::string output = m_runner.ReadOutput(m_pid);
            for (size_t at = output.find("screen: ", from); at != std::string::npos;
                 at = output.find("screen: ", at + 1))
            {
                const std::string line = output.substr(at, output.find('\n', at) - at);
                bool all = true;
                for (const std::string& part : parts)
                    all = all && line.find(part) != std::string::npos;
                if (all)
                {
                    m_seen = at + 1;
                    return line;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no screen line with " << parts.front() << "...\n" << m_runner.ReadOutput(m_pid);
        return std::string();
    }
    // A click at window coordinates, through the window system.
    void ClickAt(int x, int y)
    {
        ASSERT_EQ(VX::Test::XvfbServer::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", WindowTitle, "mousemove",
                                             "--window", "%1", std::to_string(x), std::to_string(y),
                                             "click", "1"}),
                  0);
    }
    // A click repeated (up to five times, a second apart) until a screen line with every part
    // follows: the window may still be settling at its place when it first shows.
    std::string ClickUntil(int x, int y, const std::vector<std::string>& parts)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            const size_t from = m_runner.ReadOutput(m_pid).size();
            ClickAt(x, y);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < deadline)
            {
                const std::string output = m_runner.ReadOutput(m_pid);
                for (size_t at = output.find("screen: ", from); at != std::string::npos; at = output.find("screen: ", at + 1))
                {
                    const std::string line = output.substr(at, output.find('\n', at) - at);
                    bool all = true;
                    for (const std::string& part : parts)
                        all = all && line.find(part) != std::string::npos;
                    if (all)
                        return line;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        ADD_FAILURE() << "the click brought no screen line with " << parts.front();
        return std::string();
    }
    void Keys(const char* keys)
    {
        ASSERT_EQ(VX::Test::XvfbServer::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", WindowTitle, "windowfocus",
                                             "--sync", "%1", "key", keys}),
                  0);
    }

    int m_pid = -1;
    size_t m_seen = 0;
};

// The road a user takes: both versions, UPDATE FIRMWARE, the progress, no way out meanwhile, the
// success with the new version, EXIT.
TEST_F(WindowRoadTest, UpdateFromTheWindowAndExit)
{
    m_scenario.latencyMs = 2;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "image=1.10", "device_version=1.3"});
    const std::string busy = ClickUntil(UpdateX, ButtonY, {"d=8", "shown=abort,progress,", "process=LABEL_UPDATE_IN_PROGRESS"});
    EXPECT_EQ(busy.find("exit,"), std::string::npos) << busy;
    // Alt+F4 during the update is refused: the program goes on to the end of the run.
    Keys("alt+F4");
    WaitForScreen({"progress="});
    WaitForScreen({"r=4", "process=LABEL_UPDATE_SUCCEEDED", "device_version=1.10"});
    EXPECT_EQ(m_image, Flash());
    // The Alt+F4 held back during the run may end the program once the run is over; else EXIT does.
    if (m_runner.ReadOutput(m_pid).find("screen: r=4") != std::string::npos && kill(m_pid, 0) == 0)
        VX::Test::XvfbServer::Run({"timeout", "5", "xdotool", "search", "--onlyvisible", "--name", WindowTitle,
                                   "mousemove", "--window", "%1", std::to_string(ExitX), std::to_string(ButtonY),
                                   "click", "1"});
    const ProgramResult r = m_runner.Wait(m_pid);
    m_pid = -1;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    // Nothing ended the run early: the success line came before the end.
    EXPECT_NE(r.output.find("process=LABEL_UPDATE_SUCCEEDED"), std::string::npos) << r.output;
    const size_t first = r.output.find("screen: progress=");
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("screen: progress=", first + 1), std::string::npos) << "the bar never rose";
}

// The controller is pulled out during the run: the failure is said (never success, never "up to
// date"), and TRY AGAIN with the controller back updates it.
TEST_F(WindowRoadTest, DisconnectThenTryAgain)
{
    m_scenario.latencyMs = 1;
    fwsim::Fault pull;
    pull.block = 8;
    pull.occurrence = 1;
    pull.kind = fwsim::FaultKind::Disconnect;
    pull.absentFor = 1;
    m_scenario.faults.push_back(pull);
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    ClickUntil(UpdateX, ButtonY, {"d=8"});
    const std::string failed = WaitForScreen({"r=2", "tryagain"});
    EXPECT_EQ(failed.find("SUCCEEDED"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("NOT_NEEDED"), std::string::npos) << failed;
    // The controller comes back (a new scenario without the fault).
    m_scenario.faults.clear();
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    ClickAt(TryAgainX, ButtonY);
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "process=LABEL_READY_FOR_UPDATE"}, m_seen);
    ClickAt(UpdateX, ButtonY);
    WaitForScreen({"r=4", "process=LABEL_UPDATE_SUCCEEDED"}, m_seen);
    EXPECT_EQ(m_image, Flash());
}
} // namespace apptest
