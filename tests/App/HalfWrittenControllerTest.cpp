// The command line's roads with the real engine over the simulated controller: a controller whose
// last run in this process did not complete still wants the image, whatever version it reports.
#include "ProgramFixture.h"

#include "Engine/DulcevoHIDEngine.h"
#include "Support/ScopedEnv.h"
#include "VXFramework/Notification/NotificationCenterManager.h"

namespace apptest
{
using VX::ExitStatus;
using VX::RCPtr;
using VX::String;

class HalfWrittenControllerTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ExitStatus = 0;
        TestSupport::SetFwSimVariables(TestSupport::FwSimFilesIn(m_temp.Path()), FWSIM_LIBRARY_PATH);
    }
    void TearDown() override
    {
        TestSupport::UnsetFwSimVariables();
        unsetenv("FLASHWRIGHT_HID_LIBRARY");
        ExitStatus = 0;
    }
    // A processor of its own (as each start of the program has) over the one engine.
    VX::VXRESULT Run(const std::string& options)
    {
        RCPtr<LUpdateProcessor> processor(new LUpdateProcessor(m_engine, String(m_temp.Path().c_str())));
        processor->SetPump([] { VX::LNotificationCenterManager::GetApplicationCenter()->Process(false); });
        return processor->Initialize(String((options + " " + ImageOption()).c_str()));
    }

    TestSupport::ScopedEnv m_noPause{"FLASHWRIGHT_CONNECT_RETRY_MS", "0"};
    RCPtr<LUpdateEngineInterface> m_engine{new LDulcevoHIDEngine()};
};

TEST_F(HalfWrittenControllerTest, StatusAndSilentRoadsUpdateAControllerWhoseLastRunFailed)
{
    // The controller reports the image's own version before and after any run.
    m_scenario.version = ImageVersionByte;
    fwsim::Fault fault;
    fault.block = 2;
    fault.kind = fwsim::FaultKind::WrongReply;
    fault.replyByte = 0xF1;
    m_scenario.faults.push_back(fault);
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    EXPECT_EQ(Run("-SILENT -ALWAYS_UPDATE"), LUpdateProcessor::QuitWithoutWindow);
    ASSERT_EQ(ExitStatus, ExitStatusSilentUpdateFailed);

    // Plugged in again, the half-written controller still says 1.10.
    m_scenario.faults.clear();
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    ASSERT_EQ(m_engine->RefreshDevices(), VX::S_OK);
    ExitStatus = 0;
    EXPECT_EQ(Run("-RETURN_UPDATE_MODE_STATUS"), LUpdateProcessor::QuitWithoutWindow);
    EXPECT_EQ(ExitStatus, 3) << "in update mode and wanting the update, not \"no update needed\" (2)";

    ExitStatus = 0;
    EXPECT_EQ(Run("-SILENT"), LUpdateProcessor::QuitWithoutWindow);
    EXPECT_EQ(ExitStatus, 0);
    EXPECT_EQ(CountCommands(0xC3), 1);
    EXPECT_EQ(Flash(), m_image);

    // Once a run has completed, the same version is up to date again.
    ASSERT_EQ(m_engine->RefreshDevices(), VX::S_OK);
    ExitStatus = 0;
    EXPECT_EQ(Run("-RETURN_UPDATE_MODE_STATUS"), LUpdateProcessor::QuitWithoutWindow);
    EXPECT_EQ(ExitStatus, 2);
}

} // namespace apptest
