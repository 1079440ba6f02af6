// The device search on a thread of its own: what it reports, what it refuses meanwhile, and how a
// cancelled one stops (between attempts, in its pause, and while it waits for a reply).
#include <chrono>
#include <condition_variable>
#include <thread>

#include "EngineTestSupport.h"

namespace EngineTesting
{
namespace
{

using E = LUpdateEngineInterface;

class BackgroundSearchTest : public FwSimTest
{
protected:
    // An initialised engine looking for the default controller; no search made yet.
    RCPtr<TestEngine> MakeDefinedEngine(uint32_t exchangeTimeoutMs = 5000)
    {
        RCPtr<TestEngine> engine = MakeEngine(exchangeTimeoutMs);
        EXPECT_EQ(engine->Initialize(String()), VX::S_OK);
        VX::Array<E::DeviceDefinition> definitions;
        definitions.Add({kVid, kPid, kVid, kPid});
        EXPECT_EQ(engine->SetDeviceDefinitions(definitions), VX::S_OK);
        m_recorder->Drain();
        return engine;
    }

    // Holds the search's pauses from the (released + 1)-th on until the test lets them go, and
    // counts them.
    struct PauseGate
    {
        explicit PauseGate(int passing = 0) : released(passing) {}
        std::mutex lock;
        std::condition_variable changed;
        int paused = 0;
        int released;

        void Pause()
        {
            std::unique_lock<std::mutex> guard(lock);
            const int mine = ++paused;
            changed.notify_all();
            changed.wait(guard, [&] { return released >= mine; });
        }
        // Waits (for the search thread) until n pauses have begun.
        bool WaitForPauses(int n)
        {
            std::unique_lock<std::mutex> guard(lock);
            return changed.wait_for(guard, std::chrono::seconds(30), [&] { return paused >= n; });
        }
        void ReleaseAll()
        {
            std::lock_guard<std::mutex> guard(lock);
            released = 1 << 30;
            changed.notify_all();
        }
    };

    void GateSleeps(TestEngine& engine, PauseGate& gate)
    {
        LUpdateEngine::Timing timing;
        timing.sleep = [&gate](uint32_t) { gate.Pause(); };
        engine.SetTiming(timing);
    }
};

TEST_F(BackgroundSearchTest, FindsTheControllerAndHandsTheResultOverByNotification)
{
    RCPtr<TestEngine> engine = MakeDefinedEngine();
    ASSERT_EQ(engine->StartDeviceSearch(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateScanning);
    ASSERT_TRUE(engine->WaitForDeviceSearch(30000));
    // Listed, not settled: the state changes only on the thread that finishes the search.
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateScanning);
    EXPECT_EQ(m_recorder->Briefs(), (std::vector<std::string>{"state 1>2", "NID_FOUND_DEVICE_LIST_CHANGE"}));
    EXPECT_EQ(engine->FinishDeviceSearch(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    EXPECT_EQ(engine->GetSelectedDeviceIndex(), 0);
    String version;
    EXPECT_EQ(engine->GetSelectedDeviceVersionText(version), VX::S_OK);
    EXPECT_TRUE(version == u"1.3");
    // As RefreshDevices: the selection's notification alone, its old state 3.
    EXPECT_EQ(m_recorder->Briefs(), (std::vector<std::string>{"state 3>7"}));
    EXPECT_EQ(engine->FinishDeviceSearch(), VX::E_FAIL) << "settled once";
    // A second search finds it again.
    ASSERT_EQ(engine->StartDeviceSearch(), VX::S_OK);
    ASSERT_TRUE(engine->WaitForDeviceSearch(30000));
    EXPECT_EQ(engine->FinishDeviceSearch(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
}

// While it looks nothing else may touch the device or the found list, and no second search starts.
TEST_F(BackgroundSearchTest, RefusesWhatWouldMeetTheSearch)
{
    fwsim::Scenario scenario = DefaultScenario();
    scenario.present = false;
    WriteScenario(scenario);
    RCPtr<TestEngine> engine = MakeDefinedEngine();
    const std::string image = WriteImage(PatternImage(64));
    engine->SetFirmwareFile(String(image.c_str()));
    PauseGate gate;
    GateSleeps(*engine, gate);
    EXPECT_EQ(engine->FinishDeviceSearch(), VX::E_FAIL) << "no search started";
    ASSERT_EQ(engine->StartDeviceSearch(), VX::S_OK);
    ASSERT_TRUE(gate.WaitForPauses(1));
    EXPECT_EQ(engine->StartDeviceSearch(), VX::E_FAIL);
    EXPECT_EQ(engine->RefreshDevices(), VX::E_FAIL);
    EXPECT_EQ(engine->SelectDevice(0), VX::E_FAIL);
    EXPECT_EQ(engine->RefreshSelectedDevice(), VX::E_FAIL);
    EXPECT_EQ(engine->StartUpdate(), VX::E_FAIL);
    VX::Array<E::DeviceDefinition> definitions;
    definitions.Add({kVid, kPid, kVid, kPid});
    EXPECT_EQ(engine->SetDeviceDefinitions(definitions), VX::E_FAIL);
    EXPECT_EQ(engine->FinishDeviceSearch(), VX::S_FALSE) << "still looking";
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateScanning);
    gate.ReleaseAll();
    ASSERT_TRUE(engine->WaitForDeviceSearch(30000));
    EXPECT_EQ(gate.paused, int(LUpdateEngine::kConnectAttempts)) << "the whole search was made";
    EXPECT_EQ(engine->FinishDeviceSearch(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNoDeviceFound);
}

// A cancel between attempts ends the search before its next attempt; the engine then searches
// and updates as before (the cancel is not left over for them).
TEST_F(BackgroundSearchTest, CancelledSearchStopsBeforeItsNextAttempt)
{
    fwsim::Scenario scenario = DefaultScenario();
    // Plugged in only at the sixth listing: a search that went on would find it.
    scenario.appearAt = 6;
    WriteScenario(scenario);
    RCPtr<TestEngine> engine = MakeDefinedEngine();
    PauseGate gate(2);
    GateSleeps(*engine, gate);
    ASSERT_EQ(engine->StartDeviceSearch(), VX::S_OK);
    ASSERT_TRUE(gate.WaitForPauses(3));
    engine->CancelDeviceSearch();
    gate.ReleaseAll();
    ASSERT_TRUE(engine->WaitForDeviceSearch(30000));
    EXPECT_EQ(gate.paused, 3) << "an attempt was made after the cancel";
    EXPECT_EQ(engine->FinishDeviceSearch(), VX::E_ABORT);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNoDeviceFound);

    // Listings 4 and 5 come next: the controller is there at the third attempt.
    ASSERT_EQ(engine->StartDeviceSearch(), VX::S_OK);
    ASSERT_TRUE(engine->WaitForDeviceSearch(30000));
    EXPECT_EQ(engine->FinishDeviceSearch(), VX::S_OK);
    ASSERT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    const std::string image = WriteImage(PatternImage(64));
    engine->SetFirmwareFile(String(image.c_str()));
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(60000), VX::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded);
    EXPECT_EQ(ReadFileBytes(m_flashPath), PatternImage(64));
}

// Without the test's sleeps the search pauses for real: a cancel cuts its pause short, and a
// cancel while it waits for the controller's reply cuts that wait short. Each wait here is many
// times what the search would take if the cancel were not heard.
TEST_F(BackgroundSearchTest, CancelCutsThePauseAndTheReplyWaitShort)
{
    struct Case
    {
        const char* what;
        bool present;
        uint32_t latencyMs;
    };
    const Case cases[] = {{"in its pause between attempts", false, 0},
                          {"while the controller takes long to answer", true, 600000}};
    for (const Case& c : cases)
    {
        fwsim::Scenario scenario = DefaultScenario();
        scenario.present = c.present;
        scenario.latencyMs = c.latencyMs;
        WriteScenario(scenario);
        RCPtr<TestEngine> engine = MakeDefinedEngine(600000);
        LUpdateEngine::Timing timing;
        timing.exchangeTimeoutMs = 600000;
        timing.retryDelayMs = 600000;
        engine->SetTiming(timing);
        ASSERT_EQ(engine->StartDeviceSearch(), VX::S_OK) << c.what;
        EXPECT_FALSE(engine->WaitForDeviceSearch(200)) << c.what << ": the search did not wait";
        engine->CancelDeviceSearch();
        ASSERT_TRUE(engine->WaitForDeviceSearch(60000)) << c.what;
        EXPECT_EQ(engine->FinishDeviceSearch(), VX::E_ABORT) << c.what;
        EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNoDeviceFound) << c.what;
    }
}

// The search holds the engine: released by its owner meanwhile, the engine goes once the search
// has stopped, on the search's own thread, without waiting for itself.
TEST_F(BackgroundSearchTest, EngineReleasedDuringTheSearchGoesWhenItEnds)
{
    fwsim::Scenario scenario = DefaultScenario();
    scenario.present = false;
    WriteScenario(scenario);
    RCPtr<TestEngine> engine = MakeDefinedEngine();
    PauseGate gate;
    GateSleeps(*engine, gate);
    std::atomic<bool> destroyed{false};
    engine->destroyedFlag = &destroyed;
    ASSERT_EQ(engine->StartDeviceSearch(), VX::S_OK);
    ASSERT_TRUE(gate.WaitForPauses(1));
    engine->CancelDeviceSearch();
    engine = nullptr;
    EXPECT_FALSE(destroyed.load()) << "gone under the running search";
    gate.ReleaseAll();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!destroyed.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(destroyed.load());
    m_recorder->Drain();
}

} // namespace
} // namespace EngineTesting
