// Searches for the controller with the system's hidapi and prints what it found; run under
// umockdev-run, which emulates the device. Exit 0 when it was found in update mode.
#include <cstdio>

#include "Engine/DulcevoHIDEngine.h"

int main()
{
    VX::RCPtr<LDulcevoHIDEngine> engine(new LDulcevoHIDEngine());
    LUpdateEngine::Timing timing;
    // A missing device should not cost five seconds here.
    timing.sleep = [](uint32_t) {};
    engine->SetTiming(timing);
    if (VX::FAILED(engine->Initialize(VX::String())))
    {
        std::printf("initialize failed\n");
        return 2;
    }
    VX::Array<LUpdateEngineInterface::DeviceDefinition> definitions;
    definitions.Add({0x1209, 0x0055, 0x1209, 0x0055});
    engine->SetDeviceDefinitions(definitions);
    engine->RefreshDevices();
    VX::String version;
    engine->GetSelectedDeviceVersionText(version);
    std::printf("state %d version %s\n", int(engine->GetDeviceState()), version.ToUTF8().GetData());
    return engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateInUpdateMode ? 0 : 1;
}
