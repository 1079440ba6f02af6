// The update processor's option parser and start-up decisions, against a recording engine.
#include "App/UpdateProcessor.h"
#include "RecordingEngine.h"
#include "Support/FakeClock.h"
#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/Platform/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <string>
#include <vector>

using namespace VX;
using Engine = LUpdateEngineInterface;
using apptest::Narrow;
using apptest::RecordingEngine;

namespace
{
// ---------------------------------------------------------------------------------------------
// Option parser

struct OptionCase
{
    // Used as the parameter's test name by PrintTo and the instantiation lambda, so it must be
    // unique and a valid identifier.
    const char* name;
    const char16_t* line;
    const char16_t* option;
    bool found;
    const char16_t* value;
};

// Prints only the name, so gtest does not print the char16_t pointers in failure messages.
void PrintTo(const OptionCase& c, std::ostream* out)
{
    *out << c.name;
}

class OptionParser : public testing::TestWithParam<OptionCase>
{
};

TEST_P(OptionParser, FindsFirstOccurrenceAndCutsValue)
{
    const OptionCase& c = GetParam();
    // Starting from "stale" shows that the parser overwrites the output on every call, because
    // rows that find nothing still expect an empty value.
    String value(u"stale");
    EXPECT_EQ(c.found, LUpdateProcessor::GetCommandLineOption(String(c.line), String(c.option), value));
    EXPECT_EQ(Narrow(String(c.value)), Narrow(value));
}

// The rows fix the parser's rules: the match ignores case and must start the line or follow a
// space; a flag must be followed by a space or the end, a tab not counting; an option ending in
// '=' takes its value up to the next space, or up to a closing quote, or to the end if none; one
// quote pair and backslash escapes are removed; a match inside another option's value never
// counts; only the first match counts.
const OptionCase OptionCases[] = {
    {"FlagAlone", u"-SILENT", u"-SILENT", true, u""},
    {"FlagBetweenOthers", u"a -SILENT b", u"-SILENT", true, u""},
    {"FlagLowerCase", u"-silent", u"-SILENT", true, u""},
    {"FlagMixedCase", u"x -Return_Update_Mode_Status", u"-RETURN_UPDATE_MODE_STATUS", true, u""},
    {"FlagFollowedByLetters", u"-SILENTLY", u"-SILENT", false, u""},
    {"FlagFollowedByTab", u"-SILENT\t-X", u"-SILENT", false, u""},
    {"FlagAfterLongerOptionCounts", u"-SILENT_IF_UPDATE_NOT_NEEDED -SILENT", u"-SILENT", true, u""},
    {"FlagBeforeLongerOption", u"-SILENT -SILENT_IF_UPDATE_NOT_NEEDED", u"-SILENT", true, u""},
    {"LongerOptionAfterShort", u"-SILENT -SILENT_IF_UPDATE_NOT_NEEDED", u"-SILENT_IF_UPDATE_NOT_NEEDED", true,
     u""},
    // A path or name never turns an option on.
    {"FlagAfterAValue", u"-FIRMWARE_IMAGE_NAME=a -SILENT", u"-SILENT", true, u""},
    {"FlagInsideQuotedValueIsNoOption", u"-ABSOLUTE_FIRMWARE_FILE_PATH=\"/home/my -SILENT x\"", u"-SILENT",
     false, u""},
    {"FlagEndingAValueIsNoOption", u"-FIRMWARE_IMAGE_NAME=a-SILENT", u"-SILENT", false, u""},
    {"FlagMissing", u"-ALWAYS_UPDATE", u"-SILENT", false, u""},
    {"EmptyLine", u"", u"-SILENT", false, u""},
    {"OptionWithoutDash", u"SILENT", u"SILENT", false, u""},
    {"OptionTooShort", u"- -", u"-", false, u""},
    {"ValueToBlank", u"-DEVICE_PID=123 -SILENT", u"-DEVICE_PID=", true, u"123"},
    {"ValueToEnd", u"-DEVICE_PID=42", u"-DEVICE_PID=", true, u"42"},
    {"ValueKeepsCase", u"-firmware_image_name=Image.BIN", u"-FIRMWARE_IMAGE_NAME=", true, u"Image.BIN"},
    {"ValueEmptyAtEnd", u"-SILENT -FIRMWARE_IMAGE_NAME=", u"-FIRMWARE_IMAGE_NAME=", true, u""},
    {"ValueEmptyBeforeBlank", u"-DEVICE_PID= 12", u"-DEVICE_PID=", true, u""},
    {"ValueTabIsOrdinary", u"-DEVICE_PID=1\t2 x", u"-DEVICE_PID=", true, u"1\t2"},
    {"QuotedValueLosesQuotes", u"-ABSOLUTE_FIRMWARE_FILE_PATH=\"/tmp/a b/c.bin\" -SILENT",
     u"-ABSOLUTE_FIRMWARE_FILE_PATH=", true, u"/tmp/a b/c.bin"},
    {"QuotedValueLosesOnePairOnly", u"-FIRMWARE_IMAGE_NAME=\\\"\\\"x\\\"\\\"", u"-FIRMWARE_IMAGE_NAME=", true,
     u"\"x\""},
    {"EscapedBackslashKept", u"-FIRMWARE_IMAGE_NAME=a\\\\b", u"-FIRMWARE_IMAGE_NAME=", true, u"a\\b"},
    {"QuotedEmptyValue", u"-FIRMWARE_IMAGE_NAME=\"\" -SILENT", u"-FIRMWARE_IMAGE_NAME=", true, u""},
    {"UnclosedQuoteRunsToTheEnd", u"-FIRMWARE_IMAGE_NAME=\"a b", u"-FIRMWARE_IMAGE_NAME=", true, u"a b"},
    {"OnlyFirstOccurrenceCounts", u"-DEVICE_PID=1 -DEVICE_PID=2", u"-DEVICE_PID=", true, u"1"},
    {"OptionInsideValueIsNoOption", u"-FIRMWARE_IMAGE_NAME=-DEVICE_PID=7", u"-DEVICE_PID=", false, u""},
    {"NonAsciiValueKept", u"-FIRMWARE_IMAGE_NAME=\u00e9t\u00e9.bin", u"-FIRMWARE_IMAGE_NAME=", true,
     u"\u00e9t\u00e9.bin"},
};

// The name lambda makes each row's name its test name suffix.
INSTANTIATE_TEST_SUITE_P(Table, OptionParser, testing::ValuesIn(OptionCases),
                         [](const testing::TestParamInfo<OptionCase>& info)
                         { return std::string(info.param.name); });

// ExitStatus is a global that the processor sets, so it is cleared before and after every test to
// keep one case's status from leaking into the next.
class UpdateProcessorTest : public testing::Test
{
protected:
    void SetUp() override { ExitStatus = 0; }
    void TearDown() override { ExitStatus = 0; }

    // Wraps the fixture's own engine, so the test reads the calls that the processor made;
    // "/opt/fw" is the folder the default image path is built in.
    RCPtr<LUpdateProcessor> MakeProcessor()
    {
        return RCPtr<LUpdateProcessor>(
            new LUpdateProcessor(RCPtr<LUpdateEngineInterface>(m_engine.Get()), u"/opt/fw"));
    }

    RCPtr<RecordingEngine> m_engine{new RecordingEngine()};
};

// ---------------------------------------------------------------------------------------------
// Device definition

struct DefinitionCase
{
    const char* name;
    const char16_t* line;
    int32_t vid, pid, updateModeVid, updateModePid;
};

void PrintTo(const DefinitionCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeviceDefinitionTest : public UpdateProcessorTest, public testing::WithParamInterface<DefinitionCase>
{
};

TEST_P(DeviceDefinitionTest, BuildsOneDefinitionFromTheCommandLine)
{
    const DefinitionCase& c = GetParam();
    auto processor = MakeProcessor();
    processor->Initialize(String(c.line));
    // Initialize must hand the engine exactly one definition, whatever the line holds.
    ASSERT_EQ(1u, m_engine->definitions.size());
    const auto& d = m_engine->definitions[0];
    EXPECT_EQ(c.vid, d.vid);
    EXPECT_EQ(c.pid, d.pid);
    EXPECT_EQ(c.updateModeVid, d.updateModeVid);
    EXPECT_EQ(c.updateModePid, d.updateModePid);
}

// Evaluated once at static initialization, so the tables below can use it.
const int32_t Vid = LUpdateProcessor::GetDefaultVendorId();

// The rows show the rules: DEVICE_VID takes effect only together with DEVICE_PID; the update-mode
// vendor always follows the vendor; the update-mode product keeps the default 0x55 unless
// DEVICE_BOOTLOADER_PID is given, which applies on its own; numbers are decimal, leading zeros
// allowed, quotes removed, options in any order and case.
const DefinitionCase DefinitionCases[] = {
    {"Defaults", u"", Vid, 0x55, Vid, 0x55},
    {"ProductId", u"-DEVICE_PID=300", Vid, 300, Vid, 0x55},
    {"ProductAndVendorId", u"-DEVICE_VID=4660 -DEVICE_PID=300", 4660, 300, 4660, 0x55},
    {"VendorIdAloneHasNoEffect", u"-DEVICE_VID=4660", Vid, 0x55, Vid, 0x55},
    {"BootloaderIdAloneKeepsDefaultVendor", u"-DEVICE_BOOTLOADER_PID=57345", Vid, 0x55, Vid, 57345},
    {"AllThree", u"-device_pid=1 -device_vid=2 -device_bootloader_pid=3", 2, 1, 2, 3},
    {"QuotedNumber", u"-DEVICE_PID=\"12\"", Vid, 12, Vid, 0x55},
    {"LargestId", u"-DEVICE_PID=65535 -DEVICE_VID=00001", 1, 65535, 1, 0x55},
};

INSTANTIATE_TEST_SUITE_P(Table, DeviceDefinitionTest, testing::ValuesIn(DefinitionCases),
                         [](const testing::TestParamInfo<DefinitionCase>& info)
                         { return std::string(info.param.name); });

TEST_F(UpdateProcessorTest, DefaultVendorIdIsNeverZero)
{
    EXPECT_NE(0, LUpdateProcessor::GetDefaultVendorId());
}

// ---------------------------------------------------------------------------------------------
// Image path

struct PathCase
{
    const char* name;
    const char16_t* line;
    const char* path; // null: the engine is given no file
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class FirmwarePathTest : public UpdateProcessorTest, public testing::WithParamInterface<PathCase>
{
};

TEST_P(FirmwarePathTest, GivesTheEngineTheImagePath)
{
    const PathCase& c = GetParam();
    auto processor = MakeProcessor();
    processor->Initialize(String(c.line));
    // A null path means SetFirmwareFile is never called, so the engine stays at
    // FirmwareFileStateNone.
    if (c.path == nullptr)
    {
        EXPECT_TRUE(m_engine->firmwarePaths.empty());
        EXPECT_EQ(Engine::FirmwareFileStateNone, m_engine->GetFirmwareFileState());
    }
    else
    {
        ASSERT_EQ(1u, m_engine->firmwarePaths.size());
        EXPECT_EQ(c.path, m_engine->firmwarePaths[0]);
    }
}

// The image name replaces only the file part of "/opt/fw/<name>", even when empty, which leaves
// the trailing slash; an absolute path wins over the name whatever their order; an empty absolute
// path gives no file at all rather than the default.
const PathCase PathCases[] = {
    {"Default", u"", "/opt/fw/VRKL_ICYH108C02_Y1-10_C903.bin"},
    {"ImageName", u"-FIRMWARE_IMAGE_NAME=Other.bin", "/opt/fw/Other.bin"},
    {"EmptyImageName", u"-FIRMWARE_IMAGE_NAME=", "/opt/fw/"},
    {"AbsolutePath", u"-ABSOLUTE_FIRMWARE_FILE_PATH=/srv/img.bin -FIRMWARE_IMAGE_NAME=x", "/srv/img.bin"},
    {"QuotedPathWithBlanks", u"-ABSOLUTE_FIRMWARE_FILE_PATH=\"/srv/my images/img.bin\"",
     "/srv/my images/img.bin"},
    {"EmptyAbsolutePath", u"-ABSOLUTE_FIRMWARE_FILE_PATH=", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, FirmwarePathTest, testing::ValuesIn(PathCases),
                         [](const testing::TestParamInfo<PathCase>& info)
                         { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Start-up decision

struct DecisionCase
{
    const char* name;
    const char16_t* line;
    Engine::DeviceState found; // state the device search ends in
    bool fileExists;
    // fileExists and newer are the engine's answers about the image; the fields after them are
    // what the processor must produce.
    bool newer;
    VXRESULT result;
    int32_t exitStatus;
    bool startsUpdate;
    bool waits;
};

void PrintTo(const DecisionCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartupDecisionTest : public UpdateProcessorTest, public testing::WithParamInterface<DecisionCase>
{
};

TEST_P(StartupDecisionTest, ChoosesTheRoad)
{
    const DecisionCase& c = GetParam();
    m_engine->stateAfterRefresh = c.found;
    m_engine->fileExists = c.fileExists;
    m_engine->newer = c.newer;
    auto processor = MakeProcessor();
    EXPECT_EQ(c.result, processor->Initialize(String(c.line)));
    EXPECT_EQ(c.exitStatus, ExitStatus);
    // The window road starts nothing before its window is shown.
    if (c.result == 0)
    {
        EXPECT_FALSE(m_engine->Called("StartUpdate")) << "started before the window was shown";
        processor->SetWindowShown();
    }
    // Only the status query, which never updates, starts no worker thread.
    const bool status = std::string(c.name).rfind("Status", 0) == 0;
    EXPECT_EQ(!status, m_engine->Called("StartWorker"));
    // It checks the image without reading it; a road that may write reads it.
    EXPECT_EQ(status, m_engine->Called("CheckFirmwareFile"));
    EXPECT_EQ(!status, m_engine->Called("SetFirmwareFile"));
    EXPECT_EQ(c.startsUpdate, m_engine->Called("StartUpdate"));
    EXPECT_EQ(c.waits, m_engine->Called("WaitForUpdate"));
    if (c.waits)
    {
        // The first wait must use one slice, not the whole run time.
        EXPECT_EQ(LUpdateProcessor::SilentWaitSliceMs, m_engine->waitTimes.front());
    }
}

// The window road leaves its start-up search to the background (the window shows while it looks):
// every road ends as with the search made at once. The roads that may end without a window search
// before they decide; the window road starts the update of -START_UPDATE_AUTOMATICALLY only once
// the search has found the controller, and only for the start-up's own search.
TEST_P(StartupDecisionTest, EndsTheSameWithTheSearchInTheBackground)
{
    const DecisionCase& c = GetParam();
    m_engine->stateAfterRefresh = c.found;
    m_engine->fileExists = c.fileExists;
    m_engine->newer = c.newer;
    auto processor = MakeProcessor();
    // With this set, the window road starts a background search through StartDeviceSearch instead
    // of calling RefreshDevices at once.
    processor->SetSearchInBackground(true);
    EXPECT_EQ(c.result, processor->Initialize(String(c.line)));
    // The road follows from the line and not from the expected result: SilentNoDeviceShowsWindow
    // ends in a window yet is silent, so it still searches at once.
    const bool windowRoad = !LUpdateProcessor::IsSilentCommandLine(String(c.line));
    EXPECT_EQ(windowRoad, m_engine->Called("StartDeviceSearch"));
    EXPECT_EQ(!windowRoad, m_engine->Called("RefreshDevices"));
    EXPECT_EQ(windowRoad, processor->IsStartupSearchPending());
    if (windowRoad)
    {
        EXPECT_FALSE(m_engine->Called("StartUpdate")) << "started before the controller was found";
        // Completes the search the engine left pending; only then does ContinueAfterStartupSearch
        // make the start-up decision.
        ASSERT_EQ(S_OK, m_engine->FinishDeviceSearch());
        processor->ContinueAfterStartupSearch();
        EXPECT_FALSE(processor->IsStartupSearchPending());
        EXPECT_FALSE(m_engine->Called("StartUpdate")) << "started before the window was shown";
        processor->SetWindowShown();
        // Later searches (SCAN FOR DEVICE, TRY AGAIN) only offer the update.
        processor->ContinueAfterStartupSearch();
    }
    else if (c.result == 0)
        processor->SetWindowShown();
    EXPECT_EQ(c.exitStatus, ExitStatus);
    EXPECT_EQ(c.startsUpdate ? 1 : 0, m_engine->CallCount("StartUpdate"));
    EXPECT_EQ(c.waits, m_engine->Called("WaitForUpdate"));
}

constexpr VXRESULT Quit = LUpdateProcessor::QuitWithoutWindow;
constexpr auto NoDevice = Engine::DeviceStateNoDeviceFound;
constexpr auto InUpdate = Engine::DeviceStateInUpdateMode;
constexpr auto Normal = Engine::DeviceStateNotInUpdateMode;
constexpr auto Several = Engine::DeviceStateDevicesAvailable;

// Status codes: 1 no device, 2 update mode and not newer, 3 update mode and newer, 4 normal mode
// and not newer, 5 normal mode and newer; any other state leaves 0, and a missing image reports as
// not newer. -SILENT starts and waits only when the update is wanted or -ALWAYS_UPDATE is given,
// and shows the window when no device or several are found; -SILENT_IF_UPDATE_NOT_NEEDED quits
// only when no update is wanted, and -ALWAYS_UPDATE makes it show the window.
const DecisionCase DecisionCases[] = {
    // name, line, found, file, newer -> result, exit status, StartUpdate, WaitForUpdate
    {"StatusNoDevice", u"-RETURN_UPDATE_MODE_STATUS", NoDevice, true, true, Quit, 1, false, false},
    {"StatusUpdateModeNotNewer", u"-RETURN_UPDATE_MODE_STATUS", InUpdate, true, false, Quit, 2, false, false},
    {"StatusUpdateModeNewer", u"-return_update_mode_status", InUpdate, true, true, Quit, 3, false, false},
    {"StatusNormalNotNewer", u"-RETURN_UPDATE_MODE_STATUS", Normal, true, false, Quit, 4, false, false},
    {"StatusNormalNewer", u"-RETURN_UPDATE_MODE_STATUS", Normal, true, true, Quit, 5, false, false},
    {"StatusOtherStateUnwritten", u"-RETURN_UPDATE_MODE_STATUS", Several, true, true, Quit, 0, false, false},
    {"StatusIgnoresAlwaysUpdate", u"-RETURN_UPDATE_MODE_STATUS -ALWAYS_UPDATE", InUpdate, true, false, Quit,
     2, false, false},
    {"StatusBeatsSilent", u"-SILENT -RETURN_UPDATE_MODE_STATUS", InUpdate, true, true, Quit, 3, false, false},
    {"StatusWithMissingImage", u"-RETURN_UPDATE_MODE_STATUS", InUpdate, false, true, Quit, 2, false, false},
    {"NoOptionShowsWindow", u"", InUpdate, true, true, 0, 0, false, false},
    {"SilentUpdates", u"-SILENT", InUpdate, true, true, Quit, 0, true, true},
    {"SilentLowerCase", u"-silent", InUpdate, true, true, Quit, 0, true, true},
    {"SilentNoDeviceShowsWindow", u"-SILENT", NoDevice, true, true, 0, 0, false, false},
    {"SilentInvalidImageNotStarted", u"-SILENT", InUpdate, false, true, Quit,
     ExitStatusSilentUpdateNotStarted, false, false},
    {"SilentNotWantedQuitsQuietly", u"-SILENT", InUpdate, true, false, Quit, 0, false, true},
    {"SilentAlwaysUpdate", u"-SILENT -ALWAYS_UPDATE", InUpdate, true, false, Quit, 0, true, true},
    {"SilentSeveralDevices", u"-SILENT", Several, true, false, 0, 0, false, false},
    {"SilentAfterLongerOptionCounts", u"-SILENT_IF_UPDATE_NOT_NEEDED -SILENT", InUpdate, true, true, Quit, 0,
     true, true},
    {"SilentIfNotNeededQuits", u"-SILENT_IF_UPDATE_NOT_NEEDED", InUpdate, true, false, Quit, 0, false, false},
    {"SilentIfNotNeededWithUpdateShowsWindow", u"-SILENT_IF_UPDATE_NOT_NEEDED", InUpdate, true, true, 0, 0,
     false, false},
    {"SilentIfNotNeededAlwaysUpdate", u"-SILENT_IF_UPDATE_NOT_NEEDED -ALWAYS_UPDATE", InUpdate, true, false,
     0, 0, false, false},
    {"StartAutomatically", u"-START_UPDATE_AUTOMATICALLY", InUpdate, true, true, 0, 0, true, false},
    {"StartAutomaticallyNotWanted", u"-START_UPDATE_AUTOMATICALLY", InUpdate, true, false, 0, 0, false,
     false},
    // From normal mode the engine cannot switch the device, so nothing starts.
    {"SilentNormalModeNotStarted", u"-SILENT", Normal, true, true, Quit, ExitStatusSilentUpdateNotStarted,
     false, true},
};

// Each row runs through both tests above, so it must hold with the search done at once and in the
// background.
INSTANTIATE_TEST_SUITE_P(Table, StartupDecisionTest, testing::ValuesIn(DecisionCases),
                         [](const testing::TestParamInfo<DecisionCase>& info)
                         { return std::string(info.param.name); });

TEST_F(UpdateProcessorTest, SilentFromNormalModeEntersUpdateModeFirst)
{
    m_engine->stateAfterRefresh = Normal;
    // Here the engine reaches update mode after EnterUpdateMode, so the silent run goes on to
    // start and wait.
    m_engine->stateAfterEnter = InUpdate;
    auto processor = MakeProcessor();
    EXPECT_EQ(Quit, processor->Initialize(u"-SILENT"));
    // The last three recorded calls, kept in order.
    const std::vector<std::string> tail(m_engine->calls.end() - 3, m_engine->calls.end());
    EXPECT_EQ((std::vector<std::string>{"EnterUpdateMode", "StartUpdate", "WaitForUpdate"}), tail);
    EXPECT_EQ(0, ExitStatus);
}

struct SilentOutcomeCase
{
    const char* name;
    // runResult is what the engine reports when the run ends; startResult is what StartUpdate
    // returns.
    Engine::UpdateResult runResult;
    VXRESULT startResult;
    int32_t exitStatus;
};

void PrintTo(const SilentOutcomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SilentOutcomeTest : public UpdateProcessorTest, public testing::WithParamInterface<SilentOutcomeCase>
{
};

TEST_P(SilentOutcomeTest, ExitStatusTellsWhetherTheUpdateSucceeded)
{
    const SilentOutcomeCase& c = GetParam();
    m_engine->resultAfterRun = c.runResult;
    m_engine->startResult = c.startResult;
    auto processor = MakeProcessor();
    EXPECT_EQ(Quit, processor->Initialize(u"-SILENT"));
    EXPECT_EQ(c.exitStatus, ExitStatus);
}

// In "Refused" StartUpdate fails, so the run's Succeeded result never counts and the status is
// NotStarted.
const SilentOutcomeCase SilentOutcomeCases[] = {
    {"Succeeded", Engine::UpdateResultSucceeded, S_OK, 0},
    {"Failed", Engine::UpdateResultFailed, S_OK, ExitStatusSilentUpdateFailed},
    {"Cancelled", Engine::UpdateResultCancelled, S_OK, ExitStatusSilentUpdateCancelled},
    {"Refused", Engine::UpdateResultSucceeded, E_FAIL, ExitStatusSilentUpdateNotStarted},
};

INSTANTIATE_TEST_SUITE_P(Table, SilentOutcomeTest, testing::ValuesIn(SilentOutcomeCases),
                         [](const testing::TestParamInfo<SilentOutcomeCase>& info)
                         { return std::string(info.param.name); });

// Close to the wrap, which the stall check must survive.
constexpr uint32_t NearTheWrap = 0xFFFF0000u;

// Keeps only waits and cancels, in recorded order, so an index counts wait slices.
std::vector<std::string> WaitAndCancelCalls(const RecordingEngine& engine)
{
    std::vector<std::string> tail;
    for (const auto& c : engine.calls)
        if (c == "WaitForUpdate" || c == "CancelUpdate")
            tail.push_back(c);
    return tail;
}

TEST_F(UpdateProcessorTest, SilentStallCancelsAndWaitsForTheRunToEnd)
{
    // No progress at all: the run is cancelled once the stall time has passed, and the processor
    // does not quit until the run has ended, two slices later.
    VX::Test::FakeClock clock{NearTheWrap};
    m_engine->clock = &clock;
    // The number of wait slices in the stall time; each queued E_FAIL is a slice that ends with
    // the run unfinished.
    const size_t slices = LUpdateProcessor::SilentUpdateTimeoutMs / LUpdateProcessor::SilentWaitSliceMs;
    // With N slices, calls[0] to calls[N-1] are waits and calls[N] the cancel; two more failing
    // waits follow, and a third, once the queue is used up, ends the loop, which makes N+4 calls.
    m_engine->waitResults.assign(slices + 2, E_FAIL);
    auto processor = MakeProcessor();
    processor->SetClock(&clock);
    processor->SetPump([] {});
    EXPECT_EQ(Quit, processor->Initialize(u"-SILENT"));

    const std::vector<std::string> calls = WaitAndCancelCalls(*m_engine);
    ASSERT_EQ(slices + 4, calls.size());
    EXPECT_EQ("CancelUpdate", calls[slices]);
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "CancelUpdate"));
    // A cancelled run leaves the device in update mode.
    EXPECT_EQ(Engine::DeviceStateInUpdateMode, m_engine->GetDeviceState());
    EXPECT_EQ(ExitStatusSilentUpdateTimedOut, ExitStatus);
}

TEST_F(UpdateProcessorTest, SilentRunThatKeepsProgressingIsNeverCancelledForItsLength)
{
    // Forty minutes of fake time, with progress every minute.
    VX::Test::FakeClock clock{NearTheWrap};
    m_engine->clock = &clock;
    // Progress every minute's worth of slices keeps the stall time from running out.
    m_engine->progressEvery = 60000 / LUpdateProcessor::SilentWaitSliceMs;
    m_engine->waitResults.assign(40 * 60000 / LUpdateProcessor::SilentWaitSliceMs, E_FAIL);
    auto processor = MakeProcessor();
    processor->SetClock(&clock);
    int pumped = 0;
    processor->SetPump([&pumped] { ++pumped; });
    EXPECT_EQ(Quit, processor->Initialize(u"-SILENT"));
    EXPECT_FALSE(m_engine->Called("CancelUpdate"));
    EXPECT_EQ(0, ExitStatus);
    // Both terms are the same number, since waitResults holds forty minutes of slices, so the pump
    // must run twice per queued slice.
    EXPECT_EQ(int(m_engine->waitResults.size()) + 40 * 60000 / int(LUpdateProcessor::SilentWaitSliceMs),
              pumped)
        << "the queues are drained between every two slices";
}

TEST_F(UpdateProcessorTest, SignalDuringTheRunCancelsItAndTheStatusSaysCancelled)
{
    // Installed so that SIGTERM is recorded for the processor instead of ending the process.
    Platform::InstallTerminationHandlers();
    VX::Test::FakeClock clock{NearTheWrap};
    m_engine->clock = &clock;
    m_engine->waitResults.assign(10, E_FAIL);
    auto processor = MakeProcessor();
    processor->SetClock(&clock);
    int pumped = 0;
    // The signal comes while the run goes; the process must survive it.
    processor->SetPump(
        [&pumped]
        {
            if (++pumped == 3)
                std::raise(SIGTERM);
        });
    EXPECT_EQ(Quit, processor->Initialize(u"-SILENT"));
    const std::vector<std::string> calls = WaitAndCancelCalls(*m_engine);
    ASSERT_GE(calls.size(), 5u);
    // The cancel follows the third recorded wait.
    EXPECT_EQ("CancelUpdate", calls[3]);
    EXPECT_EQ(ExitStatusSilentUpdateCancelled, ExitStatus);
    // The processor has taken the recorded signal, so none is left.
    EXPECT_EQ(0, Platform::TakeTerminationSignal()) << "the signal was taken by the wait";
}

TEST_F(UpdateProcessorTest, SuccessWithoutTheImagesVersionIsNotSuccess)
{
    // The engine reports success but a device version set here rather than the image's, so the
    // status is VersionNotReported instead of 0.
    m_engine->versionAfterRun = FirmwareVersion{1, 3, 0, 0, u"1.3"};
    auto processor = MakeProcessor();
    EXPECT_EQ(Quit, processor->Initialize(u"-SILENT"));
    EXPECT_EQ(ExitStatusSilentVersionNotReported, ExitStatus);
}

struct BadIdCase
{
    const char* name;
    const char16_t* line;
};

void PrintTo(const BadIdCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadIdOptionTest : public UpdateProcessorTest, public testing::WithParamInterface<BadIdCase>
{
};

TEST_P(BadIdOptionTest, IsRefusedBeforeAnyDeviceIsTouched)
{
    auto processor = MakeProcessor();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Quit, processor->Initialize(String(GetParam().line)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ExitStatusBadOption, ExitStatus);
    // The streamed front() runs only when the expectation fails, that is, when calls is not empty.
    EXPECT_TRUE(m_engine->calls.empty()) << "the engine was " << m_engine->calls.front();
    EXPECT_NE(std::string::npos, said.find("-DEVICE_")) << said;
}

// An id must be decimal digits only, from 1 to 65535: empty, letters, trailing letters, zero,
// values past 65535 or past any integer, a sign, a hex prefix and a quoted leading blank are all
// refused, and DEVICE_VID is checked even where it would otherwise be ignored.
const BadIdCase BadIdCases[] = {
    {"EmptyVendor", u"-DEVICE_PID=85 -DEVICE_VID= -SILENT"},
    {"EmptyVendorAtEnd", u"-SILENT -DEVICE_PID=85 -DEVICE_VID="},
    {"Letters", u"-DEVICE_PID=abc -SILENT"},
    {"LettersAfterDigits", u"-DEVICE_PID=12x"},
    {"Zero", u"-DEVICE_BOOTLOADER_PID=0 -RETURN_UPDATE_MODE_STATUS"},
    {"TooLarge", u"-DEVICE_VID=65536 -DEVICE_PID=1"},
    {"FarTooLarge", u"-DEVICE_PID=99999999999999999999"},
    {"Negative", u"-DEVICE_PID=-5"},
    {"Hexadecimal", u"-DEVICE_PID=0x55"},
    {"Blank", u"-DEVICE_PID=\" 85\""},
    {"VendorWithoutProductStillChecked", u"-DEVICE_VID=x"},
};

INSTANTIATE_TEST_SUITE_P(Table, BadIdOptionTest, testing::ValuesIn(BadIdCases),
                         [](const testing::TestParamInfo<BadIdCase>& info)
                         { return std::string(info.param.name); });

TEST_F(UpdateProcessorTest, SecondInstanceStatusOnlyForTheScriptedRoads)
{
    // Only silent and status lines get a hand-over status; the option is matched in any case,
    // after a program path.
    EXPECT_EQ(ExitStatusHandedOver, LUpdateProcessor::GetHandOverExitStatus(u"/opt/fw/flashwright -silent"));
    EXPECT_EQ(ExitStatusHandedOver, LUpdateProcessor::GetHandOverExitStatus(u"x -RETURN_UPDATE_MODE_STATUS"));
    EXPECT_EQ(0, LUpdateProcessor::GetHandOverExitStatus(u"x -START_UPDATE_AUTOMATICALLY"));
    EXPECT_EQ(0, LUpdateProcessor::GetHandOverExitStatus(u"x"));
    EXPECT_TRUE(LUpdateProcessor::IsSilentCommandLine(u"x -SILENT_IF_UPDATE_NOT_NEEDED"));
    // -SILENT inside a value does not make the line silent.
    EXPECT_FALSE(LUpdateProcessor::IsSilentCommandLine(u"x -FIRMWARE_IMAGE_NAME=-SILENT"));
}

TEST_F(UpdateProcessorTest, EngineThatCannotStartRaisesFailedResult)
{
    m_engine->initializeResult = E_FAIL;
    auto processor = MakeProcessor();
    try
    {
        processor->Initialize(u"-SILENT");
        FAIL() << "no exception";
    }
    catch (const FailedResultException& e)
    {
        // The step that failed is named; memory is not blamed while it is plentiful.
        const std::string text = e.what();
        // E_FAIL prints as 80004005, and the message must begin with the failed step and the
        // method's name.
        EXPECT_EQ(0u, text.find("Failed Result : the update engine could not start (VXRESULT = 80004005) : "
                                "LUpdateProcessor::Initialize : "))
            << text;
        EXPECT_NE(std::string::npos, text.find("App/UpdateProcessor : Line ")) << text;
    }
    // After a failed engine start no image is set and no update starts.
    EXPECT_FALSE(m_engine->Called("SetFirmwareFile"));
    EXPECT_FALSE(m_engine->Called("StartUpdate"));
}

// A worker that cannot run would refuse every update: a road that may update does not start.
TEST_F(UpdateProcessorTest, WorkerThatCannotRunRaisesFailedResultBeforeAnySearch)
{
    m_engine->startWorkerResult = E_FAIL;
    auto processor = MakeProcessor();
    EXPECT_THROW(processor->Initialize(u"-SILENT"), FailedResultException);
    EXPECT_FALSE(m_engine->Called("RefreshDevices"));
    EXPECT_FALSE(m_engine->Called("StartUpdate"));
    // The status query needs none.
    m_engine->calls.clear();
    ExitStatus = 0;
    auto status = MakeProcessor();
    // The status road never starts a worker, so the failing worker does not affect it and it exits
    // 3.
    EXPECT_EQ(LUpdateProcessor::QuitWithoutWindow, status->Initialize(u"-RETURN_UPDATE_MODE_STATUS"));
    EXPECT_EQ(3, ExitStatus);
    EXPECT_FALSE(m_engine->Called("StartWorker"));
}

// A step that failed for lack of memory says so (the real program, under an address-space limit,
// is in LimitsTest).
TEST_F(UpdateProcessorTest, AStepThatRanOutOfMemorySaysSo)
{
    m_engine->startWorkerResult = E_OUTOFMEMORY;
    auto processor = MakeProcessor();
    try
    {
        processor->Initialize(u"-SILENT");
        FAIL() << "no exception";
    }
    catch (const FailedResultException& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find(
                                         "the update's worker thread could not be started: memory ran out"))
            << e.what();
    }
}

TEST_F(UpdateProcessorTest, ReinitializeRepeatsTheStoredLineAndReadsAlwaysUpdateOnce)
{
    auto processor = MakeProcessor();
    m_engine->stateAfterRefresh = NoDevice;
    EXPECT_EQ(0, processor->Initialize(u"-ALWAYS_UPDATE -DEVICE_PID=9"));
    // -ALWAYS_UPDATE turns on downgrades.
    EXPECT_TRUE(processor->GetAllowDowngrade());

    // Returns 0 when the value changes and 1 when it already held it: true to false gives 0, false
    // again gives 1.
    EXPECT_EQ(0, processor->SetAllowDowngrade(false));
    EXPECT_EQ(1, processor->SetAllowDowngrade(false));
    // Runs the stored line again but does not apply -ALWAYS_UPDATE a second time, so the false set
    // above stays.
    EXPECT_EQ(0, processor->Reinitialize());
    EXPECT_FALSE(processor->GetAllowDowngrade()) << "the stored line is read for the option only once";
    EXPECT_EQ("-ALWAYS_UPDATE -DEVICE_PID=9", m_engine->initializedWith);

    // A later line does not replace the stored one.
    processor->Initialize(u"-SILENT");
    EXPECT_EQ("-ALWAYS_UPDATE -DEVICE_PID=9", m_engine->initializedWith);
    // Each Initialize and Reinitialize sets the image once: three calls in all.
    EXPECT_EQ(3u, m_engine->firmwarePaths.size());
}

TEST_F(UpdateProcessorTest, ReinitializeAfterFailedDevice)
{
    m_engine->SetInitialState(Engine::DeviceStateDeviceFailed);
    m_engine->initializeResult = S_FALSE;
    {
        auto processor = MakeProcessor();
        // With the device failed the engine returns S_FALSE, which Initialize passes on without
        // setting an exit status.
        EXPECT_EQ(S_FALSE, processor->Initialize(u"-SILENT"));
        EXPECT_EQ(0, ExitStatus);
    }
    {
        auto processor = MakeProcessor();
        EXPECT_EQ(Quit, processor->Initialize(u"-RETURN_UPDATE_MODE_STATUS"));
        // The status query reports the failed device as no device found.
        EXPECT_EQ(1, ExitStatus);
    }
    EXPECT_FALSE(m_engine->Called("SetFirmwareFile"));
    EXPECT_FALSE(m_engine->Called("RefreshDevices"));
}

TEST_F(UpdateProcessorTest, DefinitionsAreGivenOnlyWhileNoneAreDefined)
{
    // With the engine starting in a known device state, the processor gives no definitions and
    // does not search again, but still sets the image.
    m_engine->SetInitialState(Engine::DeviceStateNotInUpdateMode);
    auto processor = MakeProcessor();
    EXPECT_EQ(0, processor->Initialize(u""));
    EXPECT_FALSE(m_engine->Called("SetDeviceDefinitions"));
    EXPECT_FALSE(m_engine->Called("RefreshDevices"));
    EXPECT_TRUE(m_engine->Called("SetFirmwareFile"));
}

} // namespace
