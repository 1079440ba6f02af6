// Start to first frame, idle CPU over the given seconds (10 by default) and peak memory of a small
// application's window. Needs a display.
#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/Application/ApplicationNids.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/Skin/SkinDescriptor.h"
#include "VXFramework/ControlBase/Skin/VisualPartDescriptor.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/OSWindow.h"
#include "VXFramework/Windows/WindowControlServices.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <time.h>
#include <unistd.h>

namespace
{

using namespace VX;

// Its answers are fixed: settings version 1, main control mainControl (the one name the descriptor
// lookup in main knows), renderer type 1, settings file 0, and it may always exit.
class LBenchApplication : public LApplicationBase<LBenchApplication>
{
public:
    LBenchApplication()
        : LApplicationBase<LBenchApplication>(nullptr, nullptr, u"bench", String(u"/nonexistent"))
    {
    }
    String GetSettingsVersion() override { return String(u"1"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetRendererType() override { return 1; }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    bool CanExit() override { return true; }
};

// Unlike a bare descriptor, each control here gets its own one-look list in its given colour; the
// class name Bench.Control is the type main registers with the control services.
RCPtr<LControlDescriptor> Describe(const char* name, LControlDescriptor* parent, uint32_t color, double x,
                                   double y, double w, double h)
{
    const RCPtr<LColorizer> colorizer =
        LColorizer::Create(String(name), LColorizer::SolidFill, RGBAColor(color), RGBAColor(), 0, 0, 0, 0);
    RCPtr<LLookDescriptor> look = LLookDescriptor::Create(String(name));
    DockedPartGeometry geometry;
    geometry.offsetFlags = DockedPartGeometry::AllOffsets;
    look->SetClientPart(LDockedPart::Create(
        LVisualPartDescriptor::CreateFromColorizer(String(name), colorizer, 8, 8, 0, 1.0f, ImageSourceRect()),
        geometry));
    RCPtr<LLookList> looks = CreateLookList(1);
    looks->GetAt(0) = look;
    RCPtr<LControlDescriptor> descriptor =
        LControlDescriptor::Create(String(u"Bench.Control"), String(name), parent);
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    layout->m_xPositionAbs = x;
    layout->m_yPositionAbs = y;
    layout->m_xSizeAbs = w;
    layout->m_ySizeAbs = h;
    descriptor->SetLayout(layout);
    RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(String(name));
    skin->SetLookList(looks);
    descriptor->SetSkin(skin);
    return descriptor;
}

// Milliseconds since the process was started (exec and the dynamic loader included), from the
// kernel's start time in clock ticks: good to a tick (10 ms).
double MillisecondsSinceProcessStart()
{
    std::FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file)
        return -1.0;
    char text[1024] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = 0;
    // Field 22 (starttime); the fields after the command name's closing parenthesis start at 3.
    const char* at = std::strrchr(text, ')');
    if (!at)
        return -1.0;
    unsigned long long start = 0;
    // at + 2 skips ") " to field 3, read by %*c; five %*d, seven %*u and six %*d skip fields 4 to
    // 21, and %llu reads field 22. Any failure gives -1.
    if (std::sscanf(at + 2,
                    "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &start) != 1)
        return -1.0;
    timespec now{};
    // starttime counts clock ticks since boot, so the boot clock is the one to subtract it from.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = double(sysconf(_SC_CLK_TCK));
    // With 100 ticks a second and a start of 12345 ticks (123.45 s), a clock of 123.60 s gives 150
    // ms.
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(start) / ticks) * 1000.0;
}

// User plus system CPU time of the whole process, all threads included, in seconds.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The microsecond parts are added before dividing, so 700000 + 500000 correctly adds 1.2 s.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    // Read first so the part before main is kept apart from what the steady clock measures from
    // start.
    const double beforeMain = MillisecondsSinceProcessStart();
    const auto start = std::chrono::steady_clock::now();
    // No event source means no display; the program ends with code 2.
    Platform::IEventSource* source = Platform::GetEventSource();
    if (!source)
    {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    // The application outlives the inner scope, so its shutdown runs only after the windows and
    // services are gone.
    const RCPtr<LBenchApplication> app(new LBenchApplication());
    {
        LApplicationWindows windows(nullptr, source);
        LWindowControlServices services(windows);
        services.RegisterControlType(String(u"Bench.Control"), &CreateControlOfClass<LControl>);
        // The children form a 4 x 3 grid of 130 x 120 cells spaced 150 by 140: i = 5 sits at
        // column 1, row 1, so at 170,160.
        RCPtr<LControlDescriptor> main = Describe("mainControl", nullptr, 0xFF202020u, 100, 100, 640, 480);
        for (int i = 0; i < 12; ++i)
        {
            const std::string name = "part" + std::to_string(i);
            main->AddChild(Describe(name.c_str(), main.Get(), 0xFF406080u + uint32_t(i) * 0x101010u,
                                    20 + (i % 4) * 150, 20 + (i / 4) * 140, 130, 120));
        }
        // The lambda captures main by reference and answers only mainControl; every other name
        // gets null.
        windows.SetDescriptorLookup([&](const String& name)
                                    { return name == String(u"mainControl") ? main : nullptr; });
        app->SetWindowRoad(&windows);
        app->RunApplicationStartup();
        app->CreateMainWindow(1);
        app->CreateMainControl();
        app->ShowMainWindow();
        OSWindow* window = windows.GetMainWindow();
        // Events are pumped until the surface has presented once, so firstFrame is taken just
        // after the first present.
        while (window->GetSurface()->GetPresentCount() == 0)
            windows.PumpEvents(1);
        const double firstFrame =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The window open and idle under the application's own loop, which sleeps while nothing
        // moves; another thread asks it to exit when the time is up, as a worker would post.
        const double cpuBefore = CpuSeconds();
        std::thread timer(
            [idleSeconds]
            {
                std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
                LNotificationCenterManager::GetApplicationCenter()->Post(
                    LNotification::Create(Nid::AppExitRequest));
            });
        app->RunMessageLoop();
        timer.join();
        // The timer thread's CPU is counted too, though it only sleeps and posts once.
        const double idleCpu = CpuSeconds() - cpuBefore;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in KiB on Linux; the total adds the time before main to the time from main.
        std::printf(
            "first frame: %.1f ms from the process's start (%.1f ms of it before main, good to 10 ms);"
            " %.1f ms from main\nidle CPU: %.3f s over %.1f s (%.2f%%)\npeak memory: %ld KiB\n",
            beforeMain + firstFrame, beforeMain, firstFrame, idleCpu, idleSeconds,
            100.0 * idleCpu / idleSeconds, usage.ru_maxrss);
        // The window road is detached here because the windows object is destroyed at the end of
        // this scope while the application lives on.
        app->SetWindowRoad(nullptr);
    }
    app->RunApplicationShutdown();
    return 0;
}
