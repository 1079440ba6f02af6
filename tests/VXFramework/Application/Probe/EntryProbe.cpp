// A small program on the framework's entry template, driven by environment variables, so the
// tests can watch start-up, exit codes, the single-instance hand-over and the debug log from
// outside the process.
//   PROBE_STARTUP   "quit" (quit result, ExitStatus := PROBE_EXIT_STATUS), "fail" (E_FAIL),
//                   "nowindow" (0, and no window layer), "loop" (0, runs the loop without windows),
//                   "nomemory" (an allocation fails)
//   PROBE_LOG       a text written through the debug log during start-up
//   PROBE_READY     file written once the loop runs
//   PROBE_OUTPUT    file that receives a handed-over command line (then the probe exits)
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/System/DebugOutput.h"

using namespace VX;

namespace
{
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}
} // namespace

const String& GetUniqueAppName()
{
    static const String name(u"Probe_EntryProbe");
    return name;
}

class LProbeApplication : public LApplicationBase<LProbeApplication>
{
public:
    static RCPtr<LProbeApplication> Create(const RCPtr<LRefCountedObject>& factory,
                                           const RCPtr<LRefCountedObject>& table, const String& commandLine)
    {
        return RCPtr<LProbeApplication>(new LProbeApplication(factory, table, commandLine));
    }

    String GetSettingsVersion() override { return String(u"1_0_0"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    int32_t GetRendererType() override { return 1; }
    bool CanExit() override { return true; }

    VXRESULT PreStartup(const String& commandLine) override
    {
        const std::string log = Env("PROBE_LOG");
        if (!log.empty())
            DebugOutput::Print(log);
        return S_OK;
    }

    VXRESULT RunApplicationStartup() override
    {
        const VXRESULT base = LApplicationBase<LProbeApplication>::RunApplicationStartup();
        if (FAILED(base))
            return base;
        const std::string mode = Env("PROBE_STARTUP");
        if (mode == "quit")
        {
            ExitStatus = std::atoi(Env("PROBE_EXIT_STATUS").c_str());
            return QuitResultSilent;
        }
        if (mode == "fail")
            return E_FAIL;
        if (mode == "nomemory")
            throw std::bad_alloc();
        return S_OK;
    }

    VXRESULT CreateMainWindow(int32_t rendererType) override
    {
        if (Env("PROBE_STARTUP") == "loop")
            return S_OK;
        return LApplicationBase<LProbeApplication>::CreateMainWindow(rendererType);
    }
    VXRESULT CreateMainControl() override { return S_OK; }

    void OnBeforeRun() override { std::ofstream(Env("PROBE_READY")) << "ready\n"; }

    VXRESULT ProcessRemoteCommandLine(const String& commandLine) override
    {
        std::ofstream(Env("PROBE_OUTPUT")) << commandLine.ToUTF8().GetData();
        LNotificationCenterManager::GetApplicationCenter()->Post(LNotification::Create(u"NID_APP_EXIT_REQ"));
        return S_OK;
    }

private:
    LProbeApplication(const RCPtr<LRefCountedObject>& factory, const RCPtr<LRefCountedObject>& table,
                      const String& commandLine)
        : LApplicationBase<LProbeApplication>(factory, table, commandLine)
    {
    }
};

int main(int argc, char** argv)
{
    return FrameworkWinMain<LProbeApplication>(argc, argv);
}
