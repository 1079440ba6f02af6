// The built program against the simulated controller: exit statuses and what reaches the device.
#include "ProgramFixture.h"

#include "App/UpdateProcessor.h"
#include "Support/FwSimFiles.h"
#include "Support/Hex.h"
#include "Tools/FwSim/Scenario.h"
#include "App/Application.h"
#include "VXFramework/Application/MFCFrameworkApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace apptest;

namespace
{

// ---------------------------------------------------------------------------------------------
// Status road

struct StatusCase
{
    // The test's printed name, also used as its gtest suffix.
    const char* name;
    // Whether the simulated controller is there at all.
    bool present;
    // The version the controller reports, compared against ImageVersionByte.
    uint8_t version;
    // One or more options separated by blanks, split into separate arguments by the test.
    const char* option;
    // The exit status the program must give.
    int exitStatus;
};

// Without this, gtest prints the parameter as raw bytes in its failure messages.
void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class StatusRoadTest : public ProgramTest, public testing::WithParamInterface<StatusCase>
{
};

// Each case sets the scenario, runs the program once and checks only its exit status and that no
// 0xC1 command reached the transcript.
TEST_P(StatusRoadTest, ExitStatusTellsDeviceAndImageState)
{
    const StatusCase& c = GetParam();
    m_scenario.present = c.present;
    m_scenario.version = c.version;
    std::vector<std::string> args;
    // "-SILENT -RETURN_UPDATE_MODE_STATUS" becomes two arguments, so option order on the command
    // line is tested as written.
    std::istringstream words(c.option);
    for (std::string word; words >> word;)
        args.push_back(word);
    args.push_back(ImageOption());
    const ProgramResult r = Run(args);
    EXPECT_EQ(c.exitStatus, r.exitStatus) << r.output;
    EXPECT_EQ(0, CountCommands(0xC1)) << "the status road never begins an update";
}

// With ImageVersionByte 0x1A, a device at 0x13 is older than the image (status 3), while 0x1A or
// 0x20 is not (status 2); the last two rows show that letter case is ignored and that the status
// option wins over -SILENT.
const StatusCase StatusCases[] = {
    {"NoDevice", false, 0x13, "-RETURN_UPDATE_MODE_STATUS", 1},
    {"ImageNewer", true, 0x13, "-RETURN_UPDATE_MODE_STATUS", 3},
    {"ImageEqual", true, ImageVersionByte, "-RETURN_UPDATE_MODE_STATUS", 2},
    {"ImageOlder", true, 0x20, "-RETURN_UPDATE_MODE_STATUS", 2},
    {"LowerCaseOption", true, 0x13, "-return_update_mode_status", 3},
    {"BeatsSilent", true, 0x13, "-SILENT -RETURN_UPDATE_MODE_STATUS", 3},
};

// The suffixes come from the name field, so they must stay unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, StatusRoadTest, testing::ValuesIn(StatusCases),
                         [](const testing::TestParamInfo<StatusCase>& info)
                         { return std::string(info.param.name); });

TEST_F(ProgramTest, StatusRoadWithMissingImageIsNotNewer)
{
    // The file named "none" is never created, so the image cannot be read.
    const ProgramResult r =
        Run({"-RETURN_UPDATE_MODE_STATUS", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_temp.File("none")});
    EXPECT_EQ(2, r.exitStatus) << r.output;
}

TEST_F(ProgramTest, StatusRoadFindsDeviceByGivenIds)
{
    // 0xE001 is 57345, the decimal value given below; the first run uses the default product id,
    // finds no device and exits 1.
    m_scenario.productId = 0xE001;
    EXPECT_EQ(1, Run({"-RETURN_UPDATE_MODE_STATUS", ImageOption()}).exitStatus);
    const ProgramResult r =
        Run({"-RETURN_UPDATE_MODE_STATUS", "-DEVICE_BOOTLOADER_PID=57345", ImageOption()});
    EXPECT_EQ(3, r.exitStatus) << r.output;
}

// ---------------------------------------------------------------------------------------------
// Silent road

TEST_F(ProgramTest, SilentUpdatesTheDeviceAndExitsZero)
{
    const ProgramResult r = Run({"-SILENT", ImageOption()});
    EXPECT_EQ(0, r.exitStatus) << r.output;
    // The flash must equal the image byte for byte, so no block is lost, repeated or misplaced.
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(1, CountCommands(0xC1));
    EXPECT_EQ(1, CountCommands(0xC3));
}

TEST_F(ProgramTest, SilentTakesAQuotedPathWithBlanks)
{
    // The blank in the folder and in the file name travel as one argv element, since no shell
    // splits the arguments.
    const std::string folder = m_temp.File("my images");
    std::filesystem::create_directory(folder);
    m_imagePath = folder + "/fw image.bin";
    m_image = MakeImage(40);
    WriteFileBytes(m_imagePath, m_image);
    const ProgramResult r = Run({"-silent", ImageOption()});
    EXPECT_EQ(0, r.exitStatus) << r.output;
    // The short last block goes out padded.
    std::vector<uint8_t> padded = m_image;
    // The 40 bytes become 48, so the flash ends with eight 0xFF bytes after the image.
    padded.resize(48, 0xFF);
    EXPECT_EQ(padded, Flash());
}

struct FailureCase
{
    const char* name;
    // Which command the fault hits; BeginRefused pairs Begin with block -1.
    fwsim::FaultCommand command;
    fwsim::FaultKind kind;
    int32_t block;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class SilentFailureTest : public ProgramTest, public testing::WithParamInterface<FailureCase>
{
};

// One fault per case, all with reply byte 0x00; the program must report the failure and never send
// 0xC3.
TEST_P(SilentFailureTest, FailedUpdateExitsNonZero)
{
    const FailureCase& c = GetParam();
    fwsim::Fault fault;
    fault.command = c.command;
    fault.kind = c.kind;
    fault.block = c.block;
    fault.replyByte = 0x00;
    m_scenario.faults.push_back(fault);
    const ProgramResult r = Run({"-SILENT", ImageOption()});
    EXPECT_EQ(ExitStatusSilentUpdateFailed, r.exitStatus) << r.output;
    EXPECT_EQ(0, CountCommands(0xC3)) << "no FinishUpdate after a failed block";
}

// Block faults at 3, 7 and 100 hit different points of the 64 KiB image set up in SetUp.
const FailureCase FailureCases[] = {
    {"WrongReply", fwsim::FaultCommand::Block, fwsim::FaultKind::WrongReply, 3},
    {"WriteFails", fwsim::FaultCommand::Block, fwsim::FaultKind::WriteFails, 100},
    {"Disconnect", fwsim::FaultCommand::Block, fwsim::FaultKind::Disconnect, 7},
    {"BeginRefused", fwsim::FaultCommand::Begin, fwsim::FaultKind::WrongReply, -1},
};

INSTANTIATE_TEST_SUITE_P(Table, SilentFailureTest, testing::ValuesIn(FailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info)
                         { return std::string(info.param.name); });

TEST_F(ProgramTest, SilentWithoutNeedQuitsWithoutUpdating)
{
    m_scenario.version = ImageVersionByte;
    // The scenario is written again before each run, so the second option starts from the same
    // device state as the first.
    for (const char* option : {"-SILENT", "-SILENT_IF_UPDATE_NOT_NEEDED"})
    {
        const ProgramResult r = Run({option, ImageOption()});
        EXPECT_EQ(0, r.exitStatus) << option << "\n" << r.output;
        EXPECT_EQ(0, CountCommands(0xC1)) << option;
        // Checks that flash.bin does not exist at all, not merely that it differs from the image.
        EXPECT_FALSE(FlashWritten()) << option;
    }
}

TEST_F(ProgramTest, AlwaysUpdateRewritesAnEqualVersion)
{
    // Device and image report the same version, which would otherwise mean no update is needed.
    m_scenario.version = ImageVersionByte;
    const ProgramResult r = Run({"-ALWAYS_UPDATE", "-SILENT", ImageOption()});
    EXPECT_EQ(0, r.exitStatus) << r.output;
    EXPECT_EQ(m_image, Flash());
}

// ---------------------------------------------------------------------------------------------
// Roads to the window without a display, and start-up failures

TEST_F(ProgramTest, StartUpWantingTheWindowWithoutDisplayEndsWithItsOwnStatus)
{
    struct Case
    {
        const char* name;
        bool present;
        std::vector<std::string> args;
        int status;
    };
    // With no DISPLAY in the environment: plain start-up wants the window, no controller with
    // -SILENT gets a status of its own, and an update that is needed turns
    // -SILENT_IF_UPDATE_NOT_NEEDED toward the window.
    const Case cases[] = {
        {"NoOption", true, {}, ExitStatusCannotOpenDisplay},
        {"SilentNoDevice", false, {"-SILENT"}, ExitStatusNoControllerNoDisplay},
        {"SilentIfNotNeededWithUpdate", true, {"-SILENT_IF_UPDATE_NOT_NEEDED"}, ExitStatusCannotOpenDisplay},
    };
    for (const Case& c : cases)
    {
        m_scenario.present = c.present;
        std::vector<std::string> args = c.args;
        args.push_back(ImageOption());
        const ProgramResult r = Run(args);
        EXPECT_EQ(c.status, r.exitStatus) << c.name << "\n" << r.output;
        EXPECT_EQ(0, CountCommands(0xC1)) << c.name;
    }
}

// An update the command line would start is never begun where no window can show it.
TEST_F(ProgramTest, StartUpdateAutomaticallyWithoutDisplayTouchesNothing)
{
    // The program must not write flash.bin before it learns that no window can open.
    const ProgramResult r = Run({"-START_UPDATE_AUTOMATICALLY", ImageOption()});
    EXPECT_EQ(ExitStatusCannotOpenDisplay, r.exitStatus) << r.output;
    EXPECT_EQ(0, CountCommands(0xC1));
    EXPECT_FALSE(FlashWritten());
}

TEST_F(ProgramTest, EngineThatCannotStartEndsTheProgramNonZero)
{
    // The library path names a file that is never created, so the engine cannot load and both
    // roads end with the start-up status.
    m_runner.SetEnv("FLASHWRIGHT_HID_LIBRARY", m_temp.File("no-such-library.so"));
    for (const char* option : {"-SILENT", "-RETURN_UPDATE_MODE_STATUS"})
    {
        const ProgramResult r = Run({option, ImageOption()});
        EXPECT_EQ(VX::ExitCodeStartupFailure, r.exitStatus) << option << "\n" << r.output;
        // The output must name where start-up failed.
        EXPECT_NE(std::string::npos, r.output.find("LUpdateProcessor::Initialize")) << r.output;
    }
}

// ---------------------------------------------------------------------------------------------
// Single instance

TEST_F(ProgramTest, SecondInstanceHandsOverAndEnds)
{
    // The first instance updates slowly enough (about 16 s) to be still running while three more
    // instances start and end, even on a heavily loaded machine under the sanitizers.
    m_scenario.latencyMs = 40;
    // 6144 bytes instead of 64 KiB keep the first instance's run bounded while the 40 ms latency
    // stretches it.
    m_image = MakeImage(6144);
    WriteFileBytes(m_imagePath, m_image);
    // Written here directly because the runner's own Start is used; the later runs reuse this file
    // unchanged.
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    const int first = m_runner.Start(FLASHWRIGHT_PROGRAM, {"-SILENT", ImageOption()});

    // Wait until the first instance writes to the device, so it holds the guard.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls until at least one 0xC2 command is in the transcript or 30 s pass; the assertion below
    // stops the test if none came.
    while (CountCommands(0xC2) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GT(CountCommands(0xC2), 0) << "the first instance never began";

    // A scripted second instance must not read as done; one that would show the window ends quietly.
    const ProgramResult second = m_runner.Run(FLASHWRIGHT_PROGRAM, {"-SILENT", ImageOption()});
    // The second instance exits with the hand-over status instead of 0, so a script cannot mistake
    // it for a finished update.
    EXPECT_EQ(ExitStatusHandedOver, second.exitStatus) << second.output;
    const ProgramResult status =
        m_runner.Run(FLASHWRIGHT_PROGRAM, {"-RETURN_UPDATE_MODE_STATUS", ImageOption()});
    EXPECT_EQ(ExitStatusHandedOver, status.exitStatus) << status.output;
    const ProgramResult windowed =
        m_runner.Run(FLASHWRIGHT_PROGRAM, {ImageOption(), "-START_UPDATE_AUTOMATICALLY"});
    EXPECT_EQ(0, windowed.exitStatus) << windowed.output;
    EXPECT_NE(std::string::npos, windowed.output.find("this command line went to its window"))
        << windowed.output;
    // Its own options are checked first: a bad id is refused, not handed over.
    const ProgramResult badId = m_runner.Run(FLASHWRIGHT_PROGRAM, {ImageOption(), "-DEVICE_VID=70000"});
    EXPECT_EQ(ExitStatusBadOption, badId.exitStatus) << badId.output;
    EXPECT_NE(std::string::npos, badId.output.find("-DEVICE_VID=")) << badId.output;

    // Waits with the default bound; a first instance that hung fails the test here with its
    // output.
    const ProgramResult firstResult = m_runner.Wait(first);
    EXPECT_EQ(0, firstResult.exitStatus) << firstResult.output;
    EXPECT_EQ(m_image, Flash());
    // One 0xC1 across all five runs shows that only the first instance began an update.
    EXPECT_EQ(1, CountCommands(0xC1)) << "the second instance began no update of its own";
}

} // namespace
