// How the screen names the end of a failed run from the engine's own record of it: a run the
// program ran out of memory in says so (the controller is not at fault and can be updated again),
// and a run that wrote to the controller is never "not started", even when none of its progress
// reports reached the screen.
#include "UI/MainControl.h"

#include "App/RecordingEngine.h"
#include "ControlsFixture.h"
#include "Engine/RunFailure.h"
#include "VXFramework/Controls/Label.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ControlsTest;
using apptest::RecordingEngine;
using Engine = LUpdateEngineInterface;
using Cause = RunFailure::Cause;

namespace
{

// The texts the failure label can take here, each reading as its id.
const char16_t* const FailureTexts[] = {
    u"LABEL_UPDATE_NOT_STARTED",          u"LABEL_UPDATE_FAILED_PART_WRITTEN",
    u"LABEL_UPDATE_NOT_CONFIRMED",        u"LABEL_UPDATE_NOT_STARTED_OUT_OF_MEMORY",
    u"LABEL_UPDATE_FAILED_OUT_OF_MEMORY", u"LABEL_CANNOT_UPDATE_SYSTEM_FAILURE",
    u"LABEL_DEVICE_DEVICE_ACCESS_FAILURE"};

// A fake engine that keeps the end of its last run as the program's engine does, and marks the
// device as that engine does after such a run.
class RunEndEngine : public RecordingEngine, public IRunFailureSource
{
public:
    RunEnd end;
    RunFailure GetLastRunFailure() const override
    {
        RunFailure failure;
        failure.cause = end.cause;
        failure.controllerWritten = end.controllerWritten;
        return failure;
    }
    RunEnd GetLastRunEnd() const override { return end; }
    VXRESULT GetDeviceStatus(uint32_t, int32_t* status) override
    {
        *status = end.cause == Cause::OutOfMemory ? DeviceFailureSystem : DeviceFailureDeviceAccess;
        return S_OK;
    }
};

class RunEndScreen : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        services.Register("Flashwright.MainControl", &CreateControlOfClass<LMainControl>);
        for (const char16_t* id : FailureTexts)
            services.SetString("Flashwright.MainControl|labelDeviceCannotUpdateError", id, id);
    }
    void TearDown() override
    {
        screen = nullptr;
        LMainControl::ClearContext();
        ControlsFixture::TearDown();
    }

    void Open()
    {
        engine->SetFirmwareFile(String(u"/tmp/image.bin"));
        engine->RefreshDevices();
        MainScreenContext context;
        context.engine = RCPtr<Engine>(engine.Get());
        LMainControl::SetContext(context);
        std::vector<Spec> children;
        double y = 0;
        for (const char* name : {"buttonUpdateFirmware", "buttonExit", "buttonReinitialize"})
            children.push_back(
                Make("Framework.Button", name, At(0, y += 20, 100, 18), {}, NumberedLooks(14, true)));
        for (const char* name :
             {"labelDeviceInformation", "labelFirmwareFileInformation", "labelUpdateProcessInformation",
              "labelDeviceCannotUpdateError", "labelFileFirmwareVersion", "labelDeviceFirmwareVersion",
              "updaterVersionLabel"})
            children.push_back(
                Make("Framework.Label", name, At(120, y += 20, 400, 18), {}, NumberedLooks(1, true)));
        children.push_back(
            Make("Framework.ProgressBar", "progressBar", At(0, 400, 400, 20),
                 {Make("Framework.Panel", "activeOverlay", At(0, 0, 0, 20), {}, NumberedLooks(1))},
                 NumberedLooks(1)));
        Create({Make("Flashwright.MainControl", "mainControl", At(0, 0, 640, 480), std::move(children),
                     NumberedLooks(1))});
        screen = RCPtr<LMainControl>(FindAs<LMainControl>("mainControl"));
        ASSERT_TRUE(screen);
    }
    void Deliver(const char16_t* nid, const RCPtr<LRefCountedObject>& data = nullptr)
    {
        screen->ReceiveNotification(ConstRCPtr<LNotificationDistributor>(),
                                    ConstRCPtr<LNotification>(LNotification::CreateNew(nid, data)));
    }
    std::string FailureText() const
    {
        const LControl* label = screen->FindChild(String(u"labelDeviceCannotUpdateError")).Get();
        return label && label->IsVisible(0) ? Utf8(label->GetText()) : std::string();
    }

    RCPtr<RunEndEngine> engine{new RunEndEngine()};
    RCPtr<LMainControl> screen;
};

// The run is started from the screen, its progress reports reach it or not, then the engine ends
// it as a failure with the recorded cause, and the completion arrives.
TEST_F(RunEndScreen, FailureIsNamedFromTheEnginesRecordOfTheRun)
{
    struct Case
    {
        const char* name;
        RunEnd end;
        std::vector<double> progressSeen;
        const char* text;
    };
    const Case cases[] = {
        {"out of memory after blocks were written",
         {Cause::OutOfMemory, true},
         {0.0, 0.25},
         "LABEL_UPDATE_FAILED_OUT_OF_MEMORY"},
        // The window's thread was short of memory too: no progress report got through.
        {"out of memory, no progress seen",
         {Cause::OutOfMemory, true},
         {},
         "LABEL_UPDATE_FAILED_OUT_OF_MEMORY"},
        {"out of memory before anything was sent",
         {Cause::OutOfMemory, false},
         {},
         "LABEL_UPDATE_NOT_STARTED_OUT_OF_MEMORY"},
        // Written, but no report reached the screen: never "not started".
        {"write failed, no progress seen",
         {Cause::WriteFailed, true},
         {},
         "LABEL_UPDATE_FAILED_PART_WRITTEN"},
        {"not found in update mode", {Cause::NotFound, false}, {}, "LABEL_UPDATE_NOT_STARTED"},
        {"closing command refused", {Cause::Refused, true}, {0.0, 0.5, 1.0}, "LABEL_UPDATE_NOT_CONFIRMED"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine = RCPtr<RunEndEngine>(new RunEndEngine());
        Open();
        screen->StartUpdateProcess();
        ASSERT_TRUE(engine->Called("StartUpdate"));
        for (const double fraction : c.progressSeen)
            Deliver(NID_FIRMWARE_UPDATE_PROGRESS,
                    RCPtr<LRefCountedObject>(
                        new LFirmwareUpdateProgressNotificationData(0, fraction, -1, true, false, String())));
        engine->end = c.end;
        engine->resultAfterRun = Engine::UpdateResultFailed;
        engine->WaitForUpdate(0);
        engine->ForceState(Engine::DeviceStateDeviceFailed);
        Deliver(NID_FIRMWARE_UPDATE_COMPLETED,
                RCPtr<LRefCountedObject>(new LFirmwareUpdateCompletedNotificationData(false)));
        EXPECT_EQ(c.text, FailureText());
        // TRY AGAIN is offered: the controller can be updated again.
        const LControl* tryAgain = screen->FindChild(String(u"buttonReinitialize")).Get();
        EXPECT_TRUE(tryAgain && tryAgain->IsVisible(0));
        services.topLevel.clear();
        top = nullptr;
        screen = nullptr;
    }
}

// The texts themselves, as the program carries them: they say that memory ran out and that the
// controller can be updated again.
TEST(RunEndTexts, OutOfMemoryTextsSayWhatHappenedAndWhatToDo)
{
    std::ifstream file(FW_APP_STRING_TABLES);
    ASSERT_TRUE(file) << FW_APP_STRING_TABLES;
    const std::string tables((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string table = "<StringTable ID=\"Flashwright.MainControl|labelDeviceCannotUpdateError\">";
    const size_t begin = tables.find(table);
    ASSERT_NE(begin, std::string::npos);
    const std::string section = tables.substr(begin, tables.find("</StringTable>", begin) - begin);
    for (const char* id : {"LABEL_UPDATE_NOT_STARTED_OUT_OF_MEMORY", "LABEL_UPDATE_FAILED_OUT_OF_MEMORY"})
    {
        SCOPED_TRACE(id);
        const size_t at = section.find("<String ID=\"" + std::string(id) + "\">");
        ASSERT_NE(at, std::string::npos) << "the screen would show no text";
        const std::string text = section.substr(at, section.find("</String>", at) - at);
        EXPECT_NE(text.find("ran out of memory"), std::string::npos) << text;
        EXPECT_NE(text.find("can be updated again"), std::string::npos) << text;
        EXPECT_EQ(text.find("cannot be accessed"), std::string::npos) << text;
    }
}

} // namespace
