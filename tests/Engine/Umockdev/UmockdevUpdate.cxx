// Updates the controller with the system's hidapi and prints how the run ended; run under
// umockdev-run, which emulates the device. Exit 0 when the update succeeded.
#include <cstdio>

#include "Engine/DulcevoHIDEngine.h"

namespace
{

// umockdev starts the device's script again at each open: the run's open must be the first, so
// the controller is taken as found in update mode without a search of its own.
class ScriptedEngine : public LDulcevoHIDEngine
{
public:
    void TakeAsFound(const DeviceDefinition& definition)
    {
        DeviceDefinitionEx entry(definition);
        entry.inUpdateMode = true;
        {
            std::lock_guard<std::mutex> guard(m_foundDevicesLock);
            m_foundDevices.Add(entry);
        }
        m_selectedDevice = 0;
        SetDeviceState(DeviceStateInUpdateMode);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::printf("usage: %s <image>\n", argv[0]);
        return 2;
    }
    VX::RCPtr<ScriptedEngine> engine(new ScriptedEngine());
    LUpdateEngine::Timing timing;
    // A block the script does not answer fails soon instead of after five seconds.
    timing.exchangeTimeoutMs = 1000;
    timing.sleep = [](uint32_t) {};
    engine->SetTiming(timing);
    if (VX::FAILED(engine->Initialize(VX::String())))
    {
        std::printf("initialize failed\n");
        return 2;
    }
    engine->TakeAsFound({0x1209, 0x0055, 0x1209, 0x0055});
    engine->SetFirmwareFile(VX::String(argv[1]));
    if (VX::FAILED(engine->StartUpdate()))
    {
        std::printf("not started, state %d\n", int(engine->GetDeviceState()));
        return 2;
    }
    engine->WaitForUpdate(0xFFFFFFFFu);
    const int result = int(engine->GetUpdateResult(false));
    const RunFailure failure = engine->GetLastRunFailure();
    std::printf("result %d: %s\n", result, failure.Describe().c_str());
    return result == LUpdateEngineInterface::UpdateResultSucceeded ? 0 : 1;
}
