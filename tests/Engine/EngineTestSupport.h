#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "Engine/DulcevoHIDEngine.h"
#include "Support/TempFolder.h"
#include "Tools/FwSim/Scenario.h"
#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Notification/NotificationClient.h"

namespace EngineTesting
{

using VX::RCPtr;
using VX::String;
using VX::VXRESULT;

constexpr uint16_t kVid = 0x1209;
constexpr uint16_t kPid = 0x0055;

// One engine notification as the receiver saw it.
struct Seen
{
    std::string nid;
    int32_t newState = 0;
    int32_t oldState = 0;
    double fraction = 0.0;
    bool success = false;
    bool hasData = false;

    std::string Brief() const
    {
        if (nid == "NID_DEVICE_STATE_CHANGE")
            return "state " + std::to_string(oldState) + ">" + std::to_string(newState);
        if (nid == "NID_FIRMWARE_FILE_STATE_CHANGE")
            return "file " + std::to_string(oldState) + ">" + std::to_string(newState);
        if (nid == "NID_FIRMWARE_UPDATE_COMPLETED")
            return success ? "completed ok" : "completed failed";
        if (nid == "NID_FIRMWARE_UPDATE_PROGRESS")
            return "progress";
        return nid;
    }
};

// Receives the engine's notifications from the application center when the queue is processed.
class Recorder : public VX::LNotificationClient
{
public:
    Recorder();
    ~Recorder() override;

    VXRESULT ReceiveNotification(const VX::ConstRCPtr<VX::LNotificationDistributor>& sender,
                                 const VX::ConstRCPtr<VX::LNotification>& notification) override;

    // Delivers what is queued and hands back what was seen since the last call.
    std::vector<Seen> Drain();
    // The brief forms of what was seen, progress left out.
    std::vector<std::string> Briefs(bool withProgress = false);
    std::vector<double> Fractions();
    void Attach();
    void Detach();

private:
    RCPtr<VX::LNotificationCenter> m_center;
    std::vector<Seen> m_seen;
};

std::vector<std::string> Briefs(const std::vector<Seen>& all, bool withProgress = false);
std::vector<double> Fractions(const std::vector<Seen>& all);

// The engine with its protected parts reachable and a hook on every progress post (worker thread).
class TestEngine : public LDulcevoHIDEngine
{
public:
    using LDulcevoHIDEngine::LDulcevoHIDEngine;
    ~TestEngine() override
    {
        if (destroyedFlag)
            destroyedFlag->store(true);
        if (onDestroyed)
            onDestroyed();
    }

    void PostUpdateProgress(int32_t stage, double fraction, bool estimate, int32_t seconds, bool spare,
                            const String& text) override
    {
        LDulcevoHIDEngine::PostUpdateProgress(stage, fraction, estimate, seconds, spare, text);
        ++progressCount;
        if (onProgress)
            onProgress(progressCount.load());
    }

    VXRESULT CallDoWork(const VX::ConstRCPtr<VX::LRefCountedObject>& argument) { return DoWork(argument); }
    // The HID path of the device the engine last looked at or talked to.
    std::string DevicePath() const { return std::string(m_devicePath.ToUTF8().GetData()); }

    std::function<void(int)> onProgress;
    std::atomic<int> progressCount{0};
    std::atomic<bool>* destroyedFlag = nullptr;
    std::function<void()> onDestroyed;
};

// The packet of a command without arguments, as 32 bytes.
std::vector<uint8_t> CommandPacket(uint8_t code);
std::vector<uint8_t> WriteBlockPacket(const std::vector<uint8_t>& block16, uint32_t offset);
// A transcript line's written part for a packet, and its reply part.
std::string WrittenHex(const std::vector<uint8_t>& packet);
std::string ReplyHex(uint8_t code, uint8_t versionByte = 0);

struct TranscriptLine
{
    std::string written;
    std::string reply;
    std::string note;
};
std::vector<TranscriptLine> ReadTranscript(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// The image's bytes: a counting pattern that differs from block to block.
std::vector<uint8_t> PatternImage(size_t size);

// A temporary folder, the simulated controller's environment, a recorder and recorded sleeps.
class FwSimTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    fwsim::Scenario DefaultScenario() const;
    void WriteScenario(const fwsim::Scenario& scenario);
    std::string WriteImage(const std::vector<uint8_t>& bytes, const std::string& name = "image.bin");
    // An initialised engine with the default definition, recorded sleeps and the given time-out.
    RCPtr<TestEngine> MakeEngine(uint32_t exchangeTimeoutMs = 5000, VX::ThreadOptions options = {});
    // MakeEngine, the image set and the controller found in update mode; the recorder emptied.
    RCPtr<TestEngine> MakeReadyEngine(const std::string& imagePath, uint32_t exchangeTimeoutMs = 5000);
    std::vector<uint32_t> Sleeps();

    TestSupport::TempFolder m_temp{"fw_engine_test"};
    const std::string m_dir = m_temp.Path();
    std::string m_scenarioPath;
    std::string m_transcriptPath;
    std::string m_flashPath;
    RCPtr<Recorder> m_recorder;
    std::mutex m_sleepLock;
    std::vector<uint32_t> m_sleeps;
};

} // namespace EngineTesting
