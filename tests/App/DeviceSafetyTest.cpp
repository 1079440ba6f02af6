// The controller as a shared thing on the machine, through the real program and the simulated
// controller: one update per controller whoever runs it, a log that reaches the file-size limit,
// an image or a HID library another user could replace, and a controller beside an unopenable
// device of its kind.
#include "Engine/DeviceLock.h"
#include "ProgramFixture.h"
#include "Support/FwSimFiles.h"
#include "Support/OtherUser.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "Support/Processes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace apptest;

namespace
{

bool SaysOnStderr(const ProgramResult& r, const std::string& text)
{
    return r.output.find(text) != std::string::npos;
}

size_t TranscriptLinesIn(const std::string& path)
{
    std::ifstream file(path);
    size_t count = 0;
    for (std::string line; std::getline(file, line);)
        ++count;
    return count;
}

class DeviceSafetyTest : public ProgramTest
{
protected:
    // A second program on the same simulated controller (the same scenario file, so the same device
    // paths), with its own transcript and flash file and its own runtime folder.
    void SecondInstanceEnvironment(ProgramRunner& other, const std::string& runtime)
    {
        for (const auto& [name, value] : m_runner.GetEnv())
            other.SetEnv(name, value);
        mkdir(runtime.c_str(), 0700);
        other.SetEnv("XDG_RUNTIME_DIR", runtime);
        other.SetEnv("FWSIM_TRANSCRIPT", m_temp.File("transcript2"));
        other.SetEnv("FWSIM_FLASH_OUT", m_temp.File("flash2.bin"));
    }

    // Starts a silent update slow enough (2 ms a block, 4096 blocks) for the others to meet it.
    int StartLongUpdate()
    {
        m_scenario.latencyMs = 2;
        const int pid = Start({"-SILENT", ImageOption()});
        EXPECT_TRUE(WaitForCommands(0xC2, 20)) << "the first update never began";
        return pid;
    }

    void ExpectFirstUpdateWhole(int pid)
    {
        const ProgramResult first = m_runner.Wait(pid);
        EXPECT_EQ(0, first.exitStatus) << first.output;
        EXPECT_EQ(m_image, Flash());
        EXPECT_EQ(1, CountCommands(0xC1));
    }

    // What another user runs: copies of the program, the HID library and the image in a folder of
    // its own, the simulated controller's files there (this runner reads the same scenario, so both
    // see the same device paths), and that user's environment. problem says why there is none.
    struct UserCopy
    {
        std::string program;
        std::string image;
        TestSupport::FwSimFiles files;
        std::map<std::string, std::string> env;
        std::string problem;
    };
    UserCopy GiveUserTheProgram(TestSupport::OtherUser& user)
    {
        UserCopy copy;
        copy.program = user.AddProgram(FLASHWRIGHT_PROGRAM);
        const std::string hidLibrary = copy.program.empty() ? "" : user.Add(FWSIM_LIBRARY_PATH);
        copy.image = hidLibrary.empty() ? "" : user.Add(m_imagePath);
        if (copy.image.empty())
        {
            copy.problem =
                "cannot give user " + std::to_string(user.Uid()) + " the program: " + user.Problem();
            return copy;
        }
        const std::string home = user.Folder();
        copy.files = TestSupport::FwSimFilesIn(home);
        m_runner.SetEnv("FWSIM_SCENARIO", copy.files.scenario);
        copy.env = {{"HOME", home},
                    {"XDG_CONFIG_HOME", home},
                    {"XDG_RUNTIME_DIR", home},
                    {"VX_COMMON_APPDATA", home},
                    {"FLASHWRIGHT_CONNECT_RETRY_MS", "0"},
                    {"PATH", "/usr/bin:/bin"}};
        for (const auto& [name, value] : TestSupport::FwSimVariables(copy.files, hidLibrary))
            copy.env[name] = value;
        return copy;
    }
};

// ---------------------------------------------------------------------------------------------
// One update per controller

// A second instance that sees another runtime folder (another session, or cron with XDG_RUNTIME_DIR
// elsewhere) takes another single-instance lock, but never the controller: its silent update and
// its status query are refused with their own status, and the controller hears nothing from it.
TEST_F(DeviceSafetyTest, AnotherSessionCannotUpdateOrQueryAControllerThatIsBeingUpdated)
{
    const int first = StartLongUpdate();
    struct Road
    {
        const char* name;
        std::vector<std::string> args;
        const char* runtime;
    };
    const Road roads[] = {
        {"silent, another runtime folder", {"-SILENT", ImageOption()}, "run2"},
        {"status, another runtime folder", {"-RETURN_UPDATE_MODE_STATUS", ImageOption()}, "run3"},
        {"silent and always, a third runtime folder", {"-SILENT", "-ALWAYS_UPDATE", ImageOption()}, "run4"},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        ProgramRunner other;
        SecondInstanceEnvironment(other, m_temp.File(road.runtime));
        const ProgramResult r = other.Run(FLASHWRIGHT_PROGRAM, road.args);
        EXPECT_EQ(ExitStatusControllerInUse, r.exitStatus) << r.output;
        EXPECT_TRUE(SaysOnStderr(r, "another update of this controller is running")) << r.output;
        EXPECT_EQ(0u, TranscriptLinesIn(m_temp.File("transcript2")))
            << "the second instance talked to the controller";
    }
    ExpectFirstUpdateWhole(first);
}

// Another local user on the same controller: root updates, the user's silent update is refused. The
// user runs a copy of the program from a folder of its own (the build folder may be private).
TEST_F(DeviceSafetyTest, AnotherUserCannotUpdateAControllerThatIsBeingUpdated)
{
    if (const std::string why = TestSupport::OtherUser::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TestSupport::OtherUser user(54323, 54323);
    // Both instances run one scenario; the user keeps its own transcript and flash.
    const UserCopy copy = GiveUserTheProgram(user);
    if (!copy.problem.empty())
        GTEST_SKIP() << copy.problem;
    const TestSupport::FwSimFiles& files = copy.files;
    m_scenario.latencyMs = 2;
    ASSERT_TRUE(fwsim::WriteScenarioFile(files.scenario, m_scenario));
    chmod(files.scenario.c_str(), 0644);
    const int first = m_runner.Start(FLASHWRIGHT_PROGRAM, {"-SILENT", ImageOption()});
    ASSERT_TRUE(WaitForCommands(0xC2, 20)) << "the first update never began";

    const std::map<std::string, std::string>& env = copy.env;
    const std::string outputFile = m_temp.File("user-output");
    const TestSupport::OtherUser::Outcome run =
        user.Run({copy.program, "-SILENT", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + copy.image}, env, outputFile);
    std::ifstream said(outputFile);
    const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    if (!run.ran)
    {
        ExpectFirstUpdateWhole(first);
        GTEST_SKIP() << "could not run the program as the user: " << run.whyNot;
    }
    EXPECT_EQ(ExitStatusControllerInUse, run.exitStatus) << text;
    EXPECT_NE(text.find("another update of this controller is running"), std::string::npos) << text;
    EXPECT_EQ(0u, TranscriptLinesIn(files.transcript)) << "the user's instance talked to the controller";

    ExpectFirstUpdateWhole(first);
}

// The HID library's code runs as whoever runs the program: a library another user could replace
// (the file, or a folder on its way) is not loaded; the start-up ends with its status and says why.
TEST_F(ProgramTest, HidLibraryAnotherUserCouldReplaceIsNotLoaded)
{
    struct Case
    {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        bool loaded;
    };
    const Case cases[] = {
        {"private folder", 0700, 0755, true},
        {"folder everyone may write", 0777, 0755, false},
        {"sticky folder everyone may write, the file ours", 01777, 0755, true},
        {"file its group may write", 0700, 0775, false},
        {"file everyone may write", 0700, 0757, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = m_temp.File(std::string("hid ") + std::to_string(&c - cases));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string library = folder + "/libfwsim.so";
        std::filesystem::copy_file(FWSIM_LIBRARY_PATH, library);
        ASSERT_EQ(chmod(library.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        std::filesystem::remove(m_temp.File("transcript"));
        m_runner.SetEnv("FLASHWRIGHT_HID_LIBRARY", library);
        const ProgramResult r = Run({"-RETURN_UPDATE_MODE_STATUS", ImageOption()});
        if (c.loaded)
        {
            EXPECT_NE(r.exitStatus, VX::ExitCodeStartupFailure) << r.output;
            EXPECT_TRUE(std::filesystem::exists(m_temp.File("transcript"))) << "the library was not loaded";
            continue;
        }
        EXPECT_EQ(r.exitStatus, VX::ExitCodeStartupFailure) << r.output;
        EXPECT_NE(r.output.find("the HID library " + library + " is not loaded: another user could"),
                  std::string::npos)
            << r.output;
        EXPECT_FALSE(std::filesystem::exists(m_temp.File("transcript"))) << "the library was loaded";
    }
}

// A lock file of the controller that another user made and we cannot open: the controller is
// asked nothing, and the program says why instead of "no controller found".
TEST_F(DeviceSafetyTest, ALockFileAnotherUserMadeUnreadableIsNamedWithTheReason)
{
    if (const std::string why = TestSupport::OtherUser::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TestSupport::OtherUser user(54324, 54324);
    const UserCopy copy = GiveUserTheProgram(user);
    if (!copy.problem.empty())
        GTEST_SKIP() << copy.problem;
    const TestSupport::FwSimFiles& files = copy.files;
    ASSERT_TRUE(fwsim::WriteScenarioFile(files.scenario, m_scenario));
    chmod(files.scenario.c_str(), 0644);

    // Root asks the controller first, which leaves the lock file; then makes it its own alone.
    const ProgramResult asked = Run({"-RETURN_UPDATE_MODE_STATUS", "-DEBUG_CONSOLE", ImageOption()});
    const std::string marker = "search: controller in update mode at ";
    const size_t at = asked.output.find(marker);
    ASSERT_NE(at, std::string::npos) << asked.output;
    const size_t from = at + marker.size();
    const std::string device = asked.output.substr(from, asked.output.find(',', from) - from);
    const std::string lockFile = DeviceLock::LockFileFor(device);
    ASSERT_EQ(chown(lockFile.c_str(), 0, 0), 0) << lockFile;
    ASSERT_EQ(chmod(lockFile.c_str(), 0600), 0) << lockFile;

    const std::map<std::string, std::string>& env = copy.env;
    struct Case
    {
        const char* option;
        int status;
    };
    const Case cases[] = {{"-SILENT", ExitStatusSilentUpdateNotStarted}, {"-RETURN_UPDATE_MODE_STATUS", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        std::filesystem::remove(files.transcript);
        const std::string outputFile = m_temp.File("user-output");
        const TestSupport::OtherUser::Outcome run =
            user.Run({copy.program, c.option, "-ABSOLUTE_FIRMWARE_FILE_PATH=" + copy.image}, env, outputFile);
        std::ifstream said(outputFile);
        const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
        if (!run.ran)
            GTEST_SKIP() << "could not run the program as the user: " << run.whyNot;
        EXPECT_EQ(c.status, run.exitStatus) << text;
        EXPECT_NE(text.find(lockFile + " cannot be opened: Permission denied"), std::string::npos) << text;
        EXPECT_EQ(text.find("no controller found"), std::string::npos) << text;
        EXPECT_EQ(0u, TranscriptLinesIn(files.transcript)) << "the user's instance talked to the controller";
    }
    std::filesystem::remove(lockFile);
}

// Once the first update is over, the controller is free again for any instance.
TEST_F(DeviceSafetyTest, TheControllerIsFreeOnceTheUpdateHasEnded)
{
    ExpectFirstUpdateWhole(StartLongUpdate());
    ProgramRunner other;
    SecondInstanceEnvironment(other, m_temp.File("run2"));
    const ProgramResult r = other.Run(FLASHWRIGHT_PROGRAM, {"-RETURN_UPDATE_MODE_STATUS", ImageOption()});
    EXPECT_EQ(3, r.exitStatus) << r.output;
}

// ---------------------------------------------------------------------------------------------
// The file-size limit

// stderr into a file under `ulimit -f`, with every command logged: the log crosses the limit
// during the blocks. The log is cut, the update is not.
TEST_F(DeviceSafetyTest, ALogPastTheFileSizeLimitIsDroppedAndTheUpdateGoesOn)
{
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    constexpr off_t kLimit = 4 * 1024 * 1024;
    const std::string log = m_temp.File("log");
    {
        // Nearly full already: a few lines fit, then the limit is reached.
        std::ofstream fill(log, std::ios::binary);
        const std::string block(kLimit - 4096, '.');
        fill.write(block.data(), std::streamsize(block.size()));
    }
    std::vector<std::string> env;
    for (const auto& [name, value] : m_runner.GetEnv())
        env.push_back(name + "=" + value);
    env.push_back("VX_DEBUG_LEVEL=2");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(fd, 2);
        const rlimit limit{static_cast<rlim_t>(kLimit), static_cast<rlim_t>(kLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = FLASHWRIGHT_PROGRAM;
        std::string silent = "-SILENT", debug = "-DEBUG_CONSOLE", image = ImageOption();
        char* argv[] = {program.data(), silent.data(), debug.data(), image.data(), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(122);
    }
    int status = 0;
    ASSERT_TRUE(TestSupport::WaitForChild(pid, &status)) << "the program hung; it was ended";
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(kLimit, std::filesystem::file_size(log)) << "the log did not reach the limit";
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(1, CountCommands(0xC3));
}

// ---------------------------------------------------------------------------------------------
// An image another user could replace

struct ForeignImageCase
{
    const char* name;
    mode_t folderMode;
    uid_t folderOwner; // 0: root (as the test runs), else another user
    uid_t fileOwner;
    const char* says; // empty: the image is taken
};

void PrintTo(const ForeignImageCase& c, std::ostream* out)
{
    *out << c.name;
}

class ForeignImageTest : public DeviceSafetyTest, public testing::WithParamInterface<ForeignImageCase>
{
};

TEST_P(ForeignImageTest, AnImageAnotherUserCouldReplaceIsRefusedOnEveryRoad)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    const ForeignImageCase& c = GetParam();
    const std::string folder = m_temp.File("images");
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/image.bin";
    WriteFileBytes(path, m_image);
    ASSERT_EQ(chown(path.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string option = "-ABSOLUTE_FIRMWARE_FILE_PATH=" + path;
    // Through a link of our own as well: the link is followed and what it leads to is checked.
    const std::string link = m_temp.File("link.bin");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    for (const std::string& given : {option, "-ABSOLUTE_FIRMWARE_FILE_PATH=" + link})
    {
        SCOPED_TRACE(given);
        std::remove(m_temp.File("transcript").c_str());
        std::remove(m_temp.File("flash.bin").c_str());
        const ProgramResult r = Run({"-SILENT", given});
        if (std::string(c.says).empty())
        {
            EXPECT_EQ(0, r.exitStatus) << r.output;
            EXPECT_EQ(m_image, Flash());
            continue;
        }
        EXPECT_EQ(ExitStatusSilentUpdateNotStarted, r.exitStatus) << r.output;
        EXPECT_TRUE(SaysOnStderr(r, "cannot be used: another user could")) << r.output;
        EXPECT_TRUE(SaysOnStderr(r, c.says)) << r.output;
        EXPECT_EQ(0, CountCommands(0xC1));
        // The status road does not call such an image newer: nothing would be updated with it.
        const ProgramResult status = Run({"-RETURN_UPDATE_MODE_STATUS", given});
        EXPECT_EQ(2, status.exitStatus) << status.output;
    }
}

const ForeignImageCase ForeignImageCases[] = {
    {"TheirFileInOurFolder", 0755, 0, 65534, "it belongs to user 65534"},
    {"OurFileInTheirFolder", 0755, 65534, 0, "its folder belongs to user 65534"},
    {"OurFileInAFolderAllMayWrite", 0777, 0, 0, "others may write to its folder"},
    {"TheirFileInAStickySharedFolder", 01777, 0, 65534, "it belongs to user 65534"},
    {"OurFileInAStickySharedFolder", 01777, 0, 0, ""},
    {"OurFileInAStickyFolderOfTheirs", 01777, 65534, 0, "its folder belongs to user 65534"},
};

INSTANTIATE_TEST_SUITE_P(Table, ForeignImageTest, testing::ValuesIn(ForeignImageCases),
                         [](const testing::TestParamInfo<ForeignImageCase>& info)
                         { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Controllers of one kind

// A device with the controller's ids that cannot be opened is listed first: the search tries the
// next one, and the run talks to the controller the search chose, not the first of its kind.
TEST_F(DeviceSafetyTest, AnUnopenableDeviceOfTheSameKindListedFirstHidesNothing)
{
    m_scenario.decoys.push_back(fwsim::Decoy{uint16_t(m_scenario.vendorId), uint16_t(m_scenario.productId)});
    const ProgramResult status = Run({"-RETURN_UPDATE_MODE_STATUS", ImageOption()});
    EXPECT_EQ(3, status.exitStatus) << status.output;

    const ProgramResult r = Run({"-SILENT", "-DEBUG_CONSOLE", ImageOption()});
    EXPECT_EQ(0, r.exitStatus) << r.output;
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(1, CountCommands(0xC3));
    EXPECT_TRUE(SaysOnStderr(r, "fwsim/decoy0/")) << "the decoy was not listed\n" << r.output;
    EXPECT_TRUE(SaysOnStderr(r, "update: begins at fwsim/controller/")) << r.output;
}

} // namespace
