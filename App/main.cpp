#include "App/Application.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/Platform/Signals.h"

#include <cstdio>

namespace
{

// The window road at its busiest holds about 15 (the file dialog a few more); the rest is room.
constexpr unsigned long MinimumDescriptors = 32;

} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened: a closed stderr would hand its number to the first file opened
    // (the single-instance lock), which would then receive the log.
    if (!VX::Platform::OpenStandardDescriptors())
    {
        std::fputs("flashwright: descriptors 0 to 2 cannot be opened on /dev/null; nothing was done\n",
                   stderr);
        return VX::ExitCodeStartupFailure;
    }
    // Every road needs a few dozen descriptors (libraries, the locks, the device, the display);
    // short of them, a start-up that fails half-way (or a window library that cannot be loaded)
    // would end without saying why.
    unsigned long limit = 0;
    if (!VX::Platform::EnsureDescriptorLimit(MinimumDescriptors, limit))
    {
        std::fprintf(
            stderr,
            "flashwright: at most %lu files may be open (ulimit -n), and the program needs %lu; nothing "
            "was done\n",
            limit, MinimumDescriptors);
        return VX::ExitCodeStartupFailure;
    }
    // A log reader that stops reading must not stall an update in a write.
    VX::Platform::MakeStderrNonBlocking();
    // The factory reads the built-in skins and string tables at start-up; the application object
    // then holds it.
    const VX::RCPtr<VX::LControlFactory> factory = LApplication::CreateControlFactory();
    return VX::FrameworkWinMain<LApplication>(argc, argv, -1, factory);
}
