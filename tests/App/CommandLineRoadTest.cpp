// The window-less roads as a user with a script meets them: signals, bad values, bad images,
// arguments that are not UTF-8, a controller that does not take the new version, the debug log.
#include "ProgramFixture.h"
#include "Support/OtherUser.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace apptest;

namespace
{

bool Says(const ProgramResult& r, const std::string& text)
{
    return r.output.find(text) != std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Signals

struct SignalCase
{
    const char* name;
    int signal;
    int blocksBefore;    // WriteBlock commands the controller has seen when the signal is sent
    bool queued = false; // sent with sigqueue (SI_QUEUE) rather than kill (SI_USER)
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class SignalTest : public ProgramTest, public testing::WithParamInterface<SignalCase>
{
};

TEST_P(SignalTest, CancelsTheUpdateWaitsForItAndSaysCancelled)
{
    const SignalCase& c = GetParam();
    // 4096 blocks at 2 ms each: far longer than the test lets it run.
    m_scenario.latencyMs = 2;
    const int pid = Start({"-SILENT", ImageOption()});
    ASSERT_TRUE(WaitForCommands(0xC2, c.blocksBefore)) << "the update never got that far";
    if (c.queued)
        sigqueue(pid, c.signal, sigval{1});
    else
        kill(pid, c.signal);
    const ProgramResult r = m_runner.Wait(pid);
    EXPECT_EQ(0, r.signal) << "killed by the signal";
    EXPECT_EQ(ExitStatusSilentUpdateCancelled, r.exitStatus) << r.output;
    EXPECT_TRUE(Says(r, "signal")) << r.output;
    EXPECT_LT(CountCommands(0xC2), 4096) << "the update was not cut short";
    EXPECT_EQ(0, CountCommands(0xC3))
        << "no FinishUpdate after a cancel: the controller stays in update mode";
}

const SignalCase SignalCases[] = {
    {"TermAtTheFirstBlock", SIGTERM, 1},
    {"TermMidway", SIGTERM, 200},
    {"InterruptMidway", SIGINT, 100},
    {"HangUpMidway", SIGHUP, 100},
    // Signals whose default would end the process (SIGQUIT with a core) must not cut a run either.
    {"QuitMidway", SIGQUIT, 100},
    {"User1Midway", SIGUSR1, 100},
    {"User2Midway", SIGUSR2, 100},
    {"AlarmMidway", SIGALRM, 100},
    {"VirtualAlarmMidway", SIGVTALRM, 100},
    {"ProfilingMidway", SIGPROF, 100},
    {"CpuLimitMidway", SIGXCPU, 100},
    {"PowerFailureMidway", SIGPWR, 100},
    {"InputReadyMidway", SIGIO, 100},
    {"StackFaultMidway", SIGSTKFLT, 100},
    {"FirstRealTimeMidway", SIGRTMIN, 100},
    {"MiddleRealTimeQueued", SIGRTMIN + 7, 100, true},
    {"LastRealTimeMidway", SIGRTMAX, 100},
    // The fault signals, when another process sends them, are signals like the others: only the
    // process's own faults end it.
    {"SegmentationFaultSent", SIGSEGV, 100},
    {"SegmentationFaultQueued", SIGSEGV, 100, true},
    {"BusErrorSent", SIGBUS, 100},
    {"FloatingPointErrorSent", SIGFPE, 100},
    {"IllegalInstructionSent", SIGILL, 100},
    {"AbortSent", SIGABRT, 100},
    {"TraceTrapSent", SIGTRAP, 100},
    {"BadSystemCallSent", SIGSYS, 100},
};

INSTANTIATE_TEST_SUITE_P(Table, SignalTest, testing::ValuesIn(SignalCases),
                         [](const testing::TestParamInfo<SignalCase>& info)
                         { return std::string(info.param.name); });

// A signal after the last block, while the controller is asked its version or told to finish:
// the update runs to its end, and the program says so instead of "stays in update mode".
struct LateSignalCase
{
    const char* name;
    uint8_t command;  // the command under way when the signal comes
    int commandsSeen; // how many of it the controller has received by then
};

void PrintTo(const LateSignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class LateSignalTest : public ProgramTest, public testing::WithParamInterface<LateSignalCase>
{
};

TEST_P(LateSignalTest, AfterTheLastBlockTheUpdateEndsWholeAndSaysSo)
{
    const LateSignalCase& c = GetParam();
    // One block; each reply comes 2 s after its command, well inside the 5 s an exchange may take,
    // so the signal lands while the program waits for that reply.
    m_image = MakeImage(16);
    WriteFileBytes(m_imagePath, m_image);
    m_scenario.latencyMs = 2000;
    const int pid = Start({"-SILENT", ImageOption()});
    ASSERT_TRUE(WaitForCommands(c.command, c.commandsSeen)) << "the update never got that far";
    kill(pid, SIGTERM);
    const ProgramResult r = m_runner.Wait(pid);
    EXPECT_EQ(0, r.signal) << "killed by the signal";
    EXPECT_EQ(0, r.exitStatus) << r.output;
    EXPECT_TRUE(Says(r, "the update ran to its end")) << r.output;
    EXPECT_FALSE(Says(r, "update mode")) << r.output;
    EXPECT_EQ(1, CountCommands(0xC3)) << "the update was finished";
    EXPECT_EQ(m_image, Flash());
}

const LateSignalCase LateSignalCases[] = {
    // The search asks the version once before the run, the run once after its last block.
    {"DuringTheClosingQuery", 0xC4, 2},
    {"DuringFinishUpdate", 0xC3, 1},
};

INSTANTIATE_TEST_SUITE_P(Table, LateSignalTest, testing::ValuesIn(LateSignalCases),
                         [](const testing::TestParamInfo<LateSignalCase>& info)
                         { return std::string(info.param.name); });

TEST_F(ProgramTest, SignalBeforeAnyUpdateEndsTheProgramAsUsual)
{
    // The controller is found only at the third search, with a second between searches: the
    // signal comes while nothing is written, and ends the program as it always would.
    m_scenario.appearAt = 3;
    m_runner.SetEnv("FLASHWRIGHT_CONNECT_RETRY_MS", "1000");
    const int pid = Start({"-SILENT", ImageOption()});
    // The first search has listed the devices once the simulator has loaded its scenario and
    // written its (empty) transcript.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(m_temp.File("transcript")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    kill(pid, SIGTERM);
    const ProgramResult r = m_runner.Wait(pid);
    EXPECT_EQ(SIGTERM, r.signal) << r.output;
    EXPECT_EQ(0, CountCommands(0xC1)) << "no update was begun";
}

// ---------------------------------------------------------------------------------------------
// Bad values and bad images

TEST_F(ProgramTest, BadIdValuesAreRefusedBeforeAnyDeviceIsTouched)
{
    const char* const bad[] = {"-DEVICE_VID=",      "-DEVICE_VID=abc",   "-DEVICE_VID=0",
                               "-DEVICE_VID=65536", "-DEVICE_VID=4660x", "-DEVICE_VID=-1"};
    for (const char* option : bad)
    {
        const ProgramResult r = Run({"-SILENT", "-DEVICE_PID=85", option, ImageOption()});
        EXPECT_EQ(ExitStatusBadOption, r.exitStatus) << option << "\n" << r.output;
        EXPECT_TRUE(Says(r, "-DEVICE_VID=")) << option << "\n" << r.output;
        EXPECT_FALSE(std::filesystem::exists(m_temp.File("transcript")))
            << option << ": the HID library was used";
    }
    for (const char* option : {"-DEVICE_PID=", "-DEVICE_BOOTLOADER_PID=x"})
    {
        const ProgramResult r = Run({"-RETURN_UPDATE_MODE_STATUS", option, ImageOption()});
        EXPECT_EQ(ExitStatusBadOption, r.exitStatus) << option << "\n" << r.output;
    }
}

struct BadImageCase
{
    const char* name;
    const char* says;
};

void PrintTo(const BadImageCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadImageTest : public ProgramTest, public testing::WithParamInterface<BadImageCase>
{
protected:
    // Makes the image the case names and gives its path.
    std::string MakeBadImage(const std::string& name)
    {
        const std::string path = m_temp.File("bad");
        if (name == "Empty")
            WriteFileBytes(path, {});
        else if (name == "TooLarge")
            truncate((WriteFileBytes(path, {1}), path.c_str()), 16777217);
        else if (name == "Folder")
            mkdir(path.c_str(), 0700);
        else if (name == "Fifo")
            mkfifo(path.c_str(), 0600);
        else if (name == "Unreadable")
        {
            WriteFileBytes(path, MakeImage(64));
            chmod(path.c_str(), 0);
        }
        return path;
    }
};

TEST_P(BadImageTest, SilentRoadNamesThePathAndWhyAndStartsNothing)
{
    const BadImageCase& c = GetParam();
    std::string path = MakeBadImage(c.name);
    ProgramResult r;
    std::string transcript = m_temp.File("transcript");
    // Root reads a file of mode 0, so as root the unreadable image is given to a second local user:
    // a copy of the program runs as that user, with everything it uses in that user's folder.
    std::unique_ptr<TestSupport::OtherUser> user;
    if (std::string(c.name) == "Unreadable" && geteuid() == 0)
    {
        user = std::make_unique<TestSupport::OtherUser>(54322, 54322);
        const std::string program = user->AddProgram(FLASHWRIGHT_PROGRAM);
        const std::string hidLibrary = program.empty() ? "" : user->Add(FWSIM_LIBRARY_PATH);
        path = hidLibrary.empty() ? "" : user->Add(path);
        if (path.empty() || chmod(path.c_str(), 0) != 0)
            GTEST_SKIP() << "cannot give user " << user->Uid() << " the program: " << user->Problem();
        const std::string home = user->Folder();
        const TestSupport::FwSimFiles files = TestSupport::FwSimFilesIn(home);
        ASSERT_TRUE(fwsim::WriteScenarioFile(files.scenario, m_scenario));
        std::map<std::string, std::string> env = m_runner.GetEnv();
        env["HOME"] = home;
        env["XDG_CONFIG_HOME"] = home + "/config";
        env["XDG_RUNTIME_DIR"] = home;
        env["VX_COMMON_APPDATA"] = home + "/common";
        for (const auto& [name, value] : TestSupport::FwSimVariables(files, hidLibrary))
            env[name] = value;
        transcript = files.transcript;
        const TestSupport::OtherUser::Outcome run = user->Run(
            {program, "-SILENT", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + path}, env, m_temp.File("output"));
        if (!run.ran)
            GTEST_SKIP() << "could not run the program: " << run.whyNot;
        r.exitStatus = run.exitStatus;
        r.signal = run.signal;
        std::ifstream output(m_temp.File("output"));
        r.output.assign(std::istreambuf_iterator<char>(output), {});
    }
    else
        r = Run({"-SILENT", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + path});
    EXPECT_EQ(ExitStatusSilentUpdateNotStarted, r.exitStatus) << r.output;
    EXPECT_TRUE(Says(r, "\"" + path + "\"")) << r.output;
    EXPECT_TRUE(Says(r, c.says)) << r.output;
    std::ifstream exchange(transcript);
    for (std::string line; std::getline(exchange, line);)
        EXPECT_NE(line.rfind("W 00554f01c1", 0), 0u) << "an update began: " << line;
}

const BadImageCase BadImageCases[] = {
    {"Missing", "there is no such file"},
    {"Empty", "it is empty"},
    {"TooLarge", "16777217 bytes, more than the 16777216"},
    {"Folder", "it is a folder"},
    {"Fifo", "it is not a regular file"},
    {"Unreadable", "it cannot be read"},
};

INSTANTIATE_TEST_SUITE_P(Table, BadImageTest, testing::ValuesIn(BadImageCases),
                         [](const testing::TestParamInfo<BadImageCase>& info)
                         { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Arguments that are not UTF-8

TEST_F(ProgramTest, ABadByteInOneArgumentLeavesTheOthersAlone)
{
    const ProgramResult r = Run({"-X\xc3", "-RETURN_UPDATE_MODE_STATUS", ImageOption()});
    EXPECT_EQ(3, r.exitStatus) << r.output;
}

TEST_F(ProgramTest, AnImagePathThatIsNotUtf8IsNamedAsSuch)
{
    // The file exists under a name that is not UTF-8; it is never confused with another file.
    const std::string path = m_temp.File("fw\xff.bin");
    WriteFileBytes(path, m_image);
    WriteFileBytes(m_temp.File("fw"), m_image);
    const ProgramResult r = Run({"-SILENT", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + path});
    EXPECT_EQ(ExitStatusSilentUpdateNotStarted, r.exitStatus) << r.output;
    EXPECT_TRUE(Says(r, "not valid UTF-8")) << r.output;
    EXPECT_EQ(0, CountCommands(0xC1));
}

// ---------------------------------------------------------------------------------------------
// The closing query

TEST_F(ProgramTest, ARunWhoseControllerKeepsTheOldVersionIsNotSuccess)
{
    m_scenario.versionAfter = m_scenario.version;
    const ProgramResult r = Run({"-SILENT", ImageOption()});
    EXPECT_EQ(ExitStatusSilentVersionNotReported, r.exitStatus) << r.output;
    EXPECT_TRUE(Says(r, "does not appear to have been successful")) << r.output;
}

// ---------------------------------------------------------------------------------------------
// The debug log

TEST_F(ProgramTest, DebugConsoleShowsTheSearchTheImageAndTheRun)
{
    m_image = MakeImage(320); // 20 blocks
    WriteFileBytes(m_imagePath, m_image);
    ProgramResult r = Run({"-SILENT", "-DEBUG_CONSOLE", ImageOption()});
    ASSERT_EQ(0, r.exitStatus) << r.output;
    for (const char* line :
         {"engine: image: ", "320 bytes, version 1.10", "<- matches", "firmware version 1.3",
          "update: begins", "update: 50%", "update: 100%", "update: succeeded"})
        EXPECT_TRUE(Says(r, line)) << line << "\n" << r.output;
    EXPECT_FALSE(Says(r, "engine: out ")) << "exchanges only at level 2";

    m_runner.SetEnv("VX_DEBUG_LEVEL", "2");
    r = Run({"-SILENT", "-DEBUG_CONSOLE", ImageOption()});
    EXPECT_TRUE(Says(r, "engine: out 554f01c1")) << r.output;
    EXPECT_TRUE(Says(r, "engine: in  554f01f1")) << r.output;

    m_runner.UnsetEnv("VX_DEBUG_LEVEL");
    r = Run({"-SILENT", ImageOption()});
    EXPECT_FALSE(Says(r, "engine:")) << "nothing without the option\n" << r.output;
}

TEST_F(ProgramTest, DebugConsoleSendsTheLogByUdp)
{
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(receiver, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address));
    socklen_t length = sizeof address;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string option = "-DEBUG_CONSOLE:" + std::to_string(ntohs(address.sin_port)) + ":127.0.0.1";

    const ProgramResult r = Run({"-SILENT", option, ImageOption()});
    ASSERT_EQ(0, r.exitStatus) << r.output;
    std::string received;
    char buffer[2048];
    timeval wait{2, 0};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    for (ssize_t got; (got = recv(receiver, buffer, sizeof buffer, 0)) > 0;)
    {
        received.append(buffer, size_t(got));
        if (received.find("update: succeeded") != std::string::npos)
            break;
    }
    close(receiver);
    EXPECT_NE(std::string::npos, received.find("*** APPLICATION Launched on ")) << received;
    EXPECT_NE(std::string::npos, received.find("engine: update: succeeded")) << received;
    EXPECT_FALSE(Says(r, "engine:")) << "the log went by UDP, not to stderr";
}

} // namespace
