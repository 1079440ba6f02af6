// The updater's window under Xvfb with the simulated controller, measured against its goals:
//  - start to the first frame presented, the controller found at once (goal < 200 ms);
//  - CPU of the open, idle screen over 10 s (goal < 0.05% of a core: the loop sleeps);
//  - the start beside a minimal SDL2 window's (goals: at most 1.15 times its time, 1.5 times its
//    peak memory);
//  - CPU of the user-interface thread during an update at one block per millisecond (goal < 10% of
//    a core), and what was presented meanwhile: only the progress bar's area;
//  - peak memory of the process (goal < 40 MB);
//  - a windowed update of a large image (16 MiB unless told): its peak at most the usual run's
//    peak plus one copy of the image (the image is read once and the run shares those bytes).
//
// The program runs twice: the parent starts an Xvfb of its own, writes the controller's scenario
// and an image, and starts itself again as the child with the simulated controller's variables.
// The child is the updater (its application class and start-up, the program's built-in documents)
// with a probe on the loop's idle pass, which takes the figures on the user-interface thread and
// clicks UPDATE FIRMWARE and EXIT through the window's own input path. The parent times the start
// from before the child's exec and reads its peak memory from wait4; the child and the minimal SDL2
// window are started from a small helper process (bench/Support/ChildSpawner.h), so each peak is the
// child's own. Before each start the X server is left to settle (no CPU used for a while): a program
// started while the server still tears down the last one's window would be timed with that work.
#include "App/Application.h"
#include "bench/Support/ChildSpawner.h"
#include "Support/XvfbServer.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Platform/WindowEvent.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/OSWindow.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace
{

using namespace VX;

constexpr double FirstFrameGoalMs = 200.0;
constexpr double IdleGoalPercent = 0.05;
// Against the minimal SDL2 window (bench/Windows/SdlWindowPeer.c): start time and peak memory.
constexpr double PeerTimeGoalRatio = 1.15;
constexpr double PeerMemoryGoalRatio = 1.5;
constexpr double UpdateGoalPercent = 10.0;
constexpr double MemoryGoalMb = 40.0;
constexpr uint32_t BlockBytes = 16; // what one write command carries

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The process's resident high-water mark so far, in KiB.
double PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return double(std::atol(line.c_str() + 6));
    return 0.0;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ---------------------------------------------------------------------------------------------
// The child: the updater with a probe.

// Reports "name value" lines to the parent (stdout is its pipe).
void Report(const char* name, const std::string& value)
{
    std::printf("bench %s %s\n", name, value.c_str());
    std::fflush(stdout);
}

void Report(const char* name, double value)
{
    Report(name, std::to_string(value));
}

RectT<double> WindowRect(const RCPtr<LControl>& control)
{
    RectT<double> rect = control->GetRect();
    for (LControl* parent = control->GetParent().Get(); parent; parent = parent->GetParent().Get())
    {
        rect.x += parent->GetRect().x - parent->GetScrollOffset().x;
        rect.y += parent->GetRect().y - parent->GetScrollOffset().y;
    }
    return rect;
}

// With FW_BENCH_SMAPS=<folder>, the child's memory map (/proc/self/smaps) and status at a stage,
// copied to <folder>/<stage>.smaps and <stage>.status for a look at where its memory goes.
void SaveMemoryMap(const char* stage)
{
    const char* folder = std::getenv("FW_BENCH_SMAPS");
    if (!folder)
        return;
    for (const char* kind : {"smaps", "status"})
    {
        std::ifstream in(std::string("/proc/self/") + kind, std::ios::binary);
        std::ofstream(std::string(folder) + "/" + stage + "." + kind, std::ios::binary) << in.rdbuf();
    }
}

class Probe
{
public:
    Probe(double idleSeconds, uint32_t imageBytes, bool startOnly, bool trace)
        : m_idleSeconds(idleSeconds), m_imageBytes(imageBytes), m_startOnly(startOnly), m_trace(trace)
    {
        m_waker = std::thread([this] { RunWaker(); });
    }
    ~Probe()
    {
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            m_wakerStop = true;
        }
        m_wakeChanged.notify_all();
        m_waker.join();
    }

    // One idle pass of the loop, on the user-interface thread.
    void Step(LApplication& app)
    {
        ++m_passes;
        auto* windows = dynamic_cast<LApplicationWindows*>(app.GetWindowRoad());
        OSWindow* window = windows ? windows->GetMainWindow() : nullptr;
        if (!window || !window->GetSurface() || !window->GetRootWindow())
            return;
        const RCPtr<LNativeWindowSurface>& surface = window->GetSurface();
        const RCPtr<LControl>& root = window->GetRootWindow()->GetRootControl();
        const RCPtr<LUpdateProcessor> processor = app.GetUpdateProcessor();
        const RCPtr<LUpdateEngineInterface> engine = processor ? processor->GetUpdateEngine() : nullptr;
        const int64_t now = MonotonicNs();
        if (m_phase != Phase::Done && now > m_deadline)
        {
            Report("error", "the screen did not reach its next stage in time (stage " +
                                std::to_string(int(m_phase)) + ")");
            Quit(app, window, root);
            Next(Phase::Done, now, 1e9);
            return;
        }
        switch (m_phase)
        {
        case Phase::FirstFrame:
            if (surface->GetPresentCount() > 0)
            {
                Report("first_frame_ns", std::to_string(now));
                if (root)
                    Report("window_size", std::to_string(int32_t(root->GetRect().width)) + " " +
                                              std::to_string(int32_t(root->GetRect().height)));
                // The work the start took (both threads), apart from the time spent waiting for a
                // processor on a loaded machine.
                Report("first_frame_cpu", ProcessCpuSeconds());
                Report("first_frame_area", double(surface->GetPresentedArea()));
                SaveMemoryMap("first_frame");
                Next(Phase::Ready, now, 20.0);
            }
            break;
        case Phase::Ready:
            // Both versions shown and UPDATE FIRMWARE offered, and that presented.
            if (engine && engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateInUpdateMode &&
                root && IsShown(root, u"buttonUpdateFirmware") && !window->IsUpdatePending())
            {
                Report("ready_ns", std::to_string(now));
                SaveMemoryMap("ready");
                if (m_startOnly)
                {
                    // Only the start is measured: the loop ends without a click (a click on a window
                    // that has just been mapped may only activate it).
                    app.PostQuitMessage(0);
                    m_quitForced = true;
                    Next(Phase::Done, now, 1e9);
                    break;
                }
                // The screen settles (the pointer, the first idle passes) before the idle figure.
                Next(Phase::Settle, now, 5.0);
            }
            break;
        case Phase::Settle:
            if (Seconds(now - m_phaseStart) >= 1.0)
            {
                Mark(surface);
                Next(Phase::Idle, now, m_idleSeconds + 10.0);
            }
            break;
        case Phase::Idle:
            if (Seconds(now - m_phaseStart) >= m_idleSeconds)
            {
                const double seconds = Seconds(now - m_phaseStart);
                Report("idle_seconds", seconds);
                Report("idle_process_cpu", ProcessCpuSeconds() - m_processCpu);
                Report("idle_ui_cpu", ThreadCpuSeconds() - m_threadCpu);
                Report("idle_presents", double(surface->GetPresentCount() - m_presents));
                Report("idle_area", double(surface->GetPresentedArea() - m_area));
                Report("idle_passes", double(m_passes - m_passesAtMark));
                const RCPtr<LControl> bar = root->FindChild(String(u"progressBar"));
                if (!bar || !Click(window, root, u"buttonUpdateFirmware"))
                {
                    Report("error", "no progress bar or no UPDATE FIRMWARE button");
                    Quit(app, window, root);
                    Next(Phase::Done, now, 1e9);
                    return;
                }
                const RectT<double> r = WindowRect(bar);
                m_bar = RectT<int32_t>(int32_t(r.x), int32_t(r.y), int32_t(r.width + 0.999),
                                       int32_t(r.height + 0.999));
                Report("bar_rect", std::to_string(m_bar.x) + "," + std::to_string(m_bar.y) + "," +
                                       std::to_string(m_bar.width) + "x" + std::to_string(m_bar.height));
                Mark(surface);
                surface->TakePresentedBounds();
                // At one block per millisecond, with ample room for a slow machine.
                Next(Phase::Update, now, 60.0 + 0.02 * double(m_imageBytes / BlockBytes));
            }
            break;
        case Phase::Update:
        {
            // Each step's presented rectangle. The first presents switch the screen to its updating
            // state (buttons and texts change); from the first one inside the bar on, every present
            // must lie inside it.
            const RectT<int32_t> bounds = surface->TakePresentedBounds();
            if (m_trace && !bounds.IsEmpty())
                std::fprintf(stderr, "%8.3f s  present %d,%d %dx%d  bar value %.4f\n",
                             Seconds(now - m_phaseStart), bounds.x, bounds.y, bounds.width, bounds.height,
                             root->FindChild(String(u"progressBar"))->GetValue());
            if (!bounds.IsEmpty())
            {
                const bool inside = Inside(bounds, m_bar);
                m_progressStarted = m_progressStarted || inside;
                if (!m_progressStarted)
                    ++m_switchPresents;
                else if (!inside && ++m_outside <= 5)
                    Report("outside_rect", std::to_string(bounds.x) + "," + std::to_string(bounds.y) + "," +
                                               std::to_string(bounds.width) + "x" +
                                               std::to_string(bounds.height));
            }
            const int32_t result = engine ? int32_t(engine->GetUpdateResult(false)) : 0;
            if (result == LUpdateEngineInterface::UpdateResultRunning)
                m_sawRunning = true;
            // The peak as soon as the run has written its first blocks (the image at hand for it), before
            // the simulated controller, which lives in this process, has taken much of it into its own
            // flash; with how far the run had come.
            const double done = root->FindChild(String(u"progressBar"))->GetValue();
            if (m_sawRunning && !m_earlyPeakReported && done > 0.0)
            {
                Report("update_early_peak_kb", PeakResidentKb());
                Report("update_early_fraction", done);
                m_earlyPeakReported = true;
            }
            if (m_sawRunning && result != LUpdateEngineInterface::UpdateResultRunning &&
                result != LUpdateEngineInterface::UpdateResultNone)
            {
                const double seconds = Seconds(now - m_phaseStart);
                if (!m_earlyPeakReported)
                {
                    Report("update_early_peak_kb", PeakResidentKb());
                    Report("update_early_fraction", 1.0);
                }
                m_earlyPeakReported = true;
                Report("update_result", double(result));
                Report("update_seconds", seconds);
                Report("update_blocks", double(m_imageBytes / BlockBytes));
                Report("update_process_cpu", ProcessCpuSeconds() - m_processCpu);
                Report("update_ui_cpu", ThreadCpuSeconds() - m_threadCpu);
                Report("update_presents", double(surface->GetPresentCount() - m_presents));
                Report("update_area", double(surface->GetPresentedArea() - m_area));
                Report("update_passes", double(m_passes - m_passesAtMark));
                Report("update_switch_presents", double(m_switchPresents));
                Report("update_outside", double(m_outside));
                Next(Phase::Finish, now, 5.0);
            }
            break;
        }
        case Phase::Finish:
            // The end of the run shown, then EXIT as the user would.
            if (!window->IsUpdatePending() && IsShown(root, u"buttonExit"))
            {
                Quit(app, window, root);
                Next(Phase::Done, now, 1e9);
            }
            break;
        case Phase::Done:
            // EXIT must end the program; if it did not, the run ends anyway, reported.
            if (!m_quitForced && Seconds(now - m_phaseStart) > 5.0)
            {
                Report("error", "EXIT did not end the program");
                app.PostQuitMessage(0);
                m_quitForced = true;
            }
            break;
        }
    }

private:
    enum class Phase
    {
        FirstFrame,
        Ready,
        Settle,
        Idle,
        Update,
        Finish,
        Done
    };

    static double Seconds(int64_t ns) { return double(ns) / 1e9; }

    bool m_earlyPeakReported = false;

    static bool Inside(const RectT<int32_t>& a, const RectT<int32_t>& b)
    {
        return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
    }

    static bool IsShown(const RCPtr<LControl>& root, const char16_t* name)
    {
        const RCPtr<LControl> control = root->FindChild(String(name));
        return control && control->IsVisible(1);
    }

    void Next(Phase phase, int64_t now, double timeoutSeconds)
    {
        m_phase = phase;
        m_phaseStart = now;
        m_deadline = now + int64_t(timeoutSeconds * 1e9);
        // The loop sleeps while nothing moves: the timed phases (and a stage that never comes) are
        // ended by a notification the waker posts when their time is up, as a worker would post.
        // The stages that wait for the screen are looked at ten times a second.
        double wakeSeconds = 0.1;
        if (phase == Phase::Settle)
            wakeSeconds = 1.0;
        else if (phase == Phase::Idle)
            wakeSeconds = m_idleSeconds;
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            m_wakeAt = now + int64_t(wakeSeconds * 1e9) + 1000000;
            m_wakePeriodic = phase != Phase::Settle && phase != Phase::Idle;
        }
        m_wakeChanged.notify_all();
    }

    void RunWaker()
    {
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        while (!m_wakerStop)
        {
            if (m_wakeAt == INT64_MAX)
            {
                m_wakeChanged.wait(lock);
                continue;
            }
            const int64_t left = m_wakeAt - MonotonicNs();
            if (left > 0)
            {
                m_wakeChanged.wait_for(lock, std::chrono::nanoseconds(left));
                continue;
            }
            m_wakeAt = m_wakePeriodic ? MonotonicNs() + 100000000 : INT64_MAX;
            lock.unlock();
            if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
                center->Post(LNotification::Create(u"NID_BENCH_WAKE"));
            lock.lock();
        }
    }

    void Mark(const RCPtr<LNativeWindowSurface>& surface)
    {
        m_processCpu = ProcessCpuSeconds();
        m_threadCpu = ThreadCpuSeconds();
        m_presents = surface->GetPresentCount();
        m_area = surface->GetPresentedArea();
        m_passesAtMark = m_passes;
    }

    // A left click at the centre of the named control, through the window's input path.
    static bool Click(OSWindow* window, const RCPtr<LControl>& root, const char16_t* name)
    {
        const RCPtr<LControl> control = root->FindChild(String(name));
        if (!control || !control->IsVisible(1))
            return false;
        const RectT<double> rect = WindowRect(control);
        Platform::WindowEvent event;
        event.windowId = window->GetNativeWindow()->GetId();
        event.x = int32_t(rect.x + rect.width / 2);
        event.y = int32_t(rect.y + rect.height / 2);
        event.type = Platform::WindowEvent::Type::MouseMove;
        window->OnWindowEvent(event);
        event.type = Platform::WindowEvent::Type::ButtonDown;
        event.button = 1;
        event.clicks = 1;
        window->OnWindowEvent(event);
        event.type = Platform::WindowEvent::Type::ButtonUp;
        window->OnWindowEvent(event);
        return true;
    }

    static void Quit(LApplication& app, OSWindow* window, const RCPtr<LControl>& root)
    {
        if (!Click(window, root, u"buttonExit"))
            app.PostQuitMessage(0);
    }

    double m_idleSeconds;
    uint32_t m_imageBytes;
    bool m_startOnly;
    bool m_trace;
    bool m_progressStarted = false;
    bool m_quitForced = false;
    int64_t m_switchPresents = 0;
    Phase m_phase = Phase::FirstFrame;
    int64_t m_phaseStart = MonotonicNs();
    int64_t m_deadline = m_phaseStart + 20000000000;
    int64_t m_passes = 0;
    int64_t m_passesAtMark = 0;
    double m_processCpu = 0.0;
    double m_threadCpu = 0.0;
    int32_t m_presents = 0;
    int64_t m_area = 0;
    RectT<int32_t> m_bar;
    int64_t m_outside = 0;
    bool m_sawRunning = false;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeChanged;
    int64_t m_wakeAt = MonotonicNs() + 100000000;
    bool m_wakePeriodic = true;
    bool m_wakerStop = false;
    std::thread m_waker;
};

Probe* g_probe = nullptr;

// The updater's application class with the probe on its idle pass.
class LProbedApplication : public LApplication
{
public:
    static RCPtr<LProbedApplication> Create(const RCPtr<LRefCountedObject>& resourceManager,
                                            const RCPtr<LRefCountedObject>& stringTable,
                                            const String& commandLine)
    {
        return RCPtr<LProbedApplication>(
            new LProbedApplication(resourceManager, stringTable, commandLine, String(FW_PREFWARDEN_DIR)));
    }
    using LApplication::LApplication;

protected:
    bool ProcessWindowEvents(bool sendIdle) override
    {
        const bool more = LApplication::ProcessWindowEvents(sendIdle);
        if (g_probe)
            g_probe->Step(*this);
        return more;
    }
};

int RunChild(int argc, char** argv)
{
    Report("main_ns", std::to_string(MonotonicNs()));
    const char* idle = std::getenv("FW_BENCH_IDLE_SECONDS");
    const char* image = std::getenv("FW_BENCH_IMAGE_BYTES");
    Probe probe(idle ? std::atof(idle) : 10.0, image ? uint32_t(std::atol(image)) : 0,
                std::getenv("FW_BENCH_START_ONLY") != nullptr, std::getenv("FW_BENCH_TRACE") != nullptr);
    g_probe = &probe;
    const RCPtr<LControlFactory> factory = LControlFactory::Create(GetUniqueAppName());
    const int status = FrameworkWinMain<LProbedApplication>(argc, argv, -1, factory);
    g_probe = nullptr;
    Report("vmhwm_kb", PeakResidentKb());
    return status;
}

// ---------------------------------------------------------------------------------------------
// The parent: the display, the controller's files, the child, the figures.

struct Folder
{
    Folder()
    {
        char pattern[] = "/tmp/fw_window_bench_XXXXXX";
        path = mkdtemp(pattern);
        for (const char* sub : {"run", "config", "common"})
            mkdir((path + "/" + sub).c_str(), 0700);
    }
    ~Folder()
    {
        const char* argv[] = {"rm", "-rf", path.c_str(), nullptr};
        pid_t pid = -1;
        if (posix_spawnp(&pid, "rm", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
            waitpid(pid, nullptr, 0);
    }
    std::string File(const char* name) const { return path + "/" + name; }
    std::string path;
};

BenchSupport::ChildSpawner* g_spawner = nullptr;

std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string("/proc/self/exe");
}

// The CPU time the process has used, in nanoseconds (its scheduler's count); -1 when unknown.
int64_t CpuNs(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return in ? int64_t(ns) : -1;
}

// Waits until the X server has used under 1 ms of CPU over 100 ms (at most 5 s): the last program's
// window and connection are gone. The time it took, or -1 when the server never settled.
double SettleXServer()
{
    const int pid = VX::Test::XvfbServer::GetPid();
    if (pid <= 0 || CpuNs(pid) < 0)
        return -1;
    const int64_t start = MonotonicNs();
    for (int64_t before = CpuNs(pid); MonotonicNs() - start < 5000000000;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int64_t now = CpuNs(pid);
        if (now - before < 1000000)
            return double(MonotonicNs() - start) / 1e6;
        before = now;
    }
    return -1;
}

const char* Verdict(double value, double goal)
{
    return value < goal ? "met" : "NOT MET";
}

// One run of the child: its figures, its exit status and its peak memory.
struct ChildRun
{
    std::map<std::string, std::string> figures;
    std::string output;
    int status = -1;
    long peakKb = 0;
    int64_t startNs = 0;
    bool ok = false;

    double Number(const char* name) const
    {
        const auto found = figures.find(name);
        return found == figures.end() ? 0.0 : std::atof(found->second.c_str());
    }
    // Milliseconds from before the exec to the time the child reported under the name.
    double SinceStartMs(const char* name) const { return (Number(name) - double(startNs)) / 1e6; }
};

ChildRun StartChild(const Folder& folder, double idleSeconds, uint32_t imageBytes, bool startOnly)
{
    ChildRun run;
    // Each run starts as a first run: no placement record, no settings.
    for (const char* sub : {"run", "config", "common"})
    {
        const std::string path = folder.File(sub);
        const char* argv[] = {"rm", "-rf", path.c_str(), nullptr};
        pid_t pid = -1;
        if (posix_spawnp(&pid, "rm", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
            waitpid(pid, nullptr, 0);
        mkdir(path.c_str(), 0700);
    }
    std::vector<std::string> env = {"DISPLAY=" + VX::Test::XvfbServer::GetDisplayName(),
                                    "FW_BENCH_CHILD=1",
                                    "FW_BENCH_IDLE_SECONDS=" + std::to_string(idleSeconds),
                                    "FW_BENCH_IMAGE_BYTES=" + std::to_string(imageBytes),
                                    "FLASHWRIGHT_HID_LIBRARY=" FW_FWSIM_LIBRARY,
                                    "FWSIM_SCENARIO=" + folder.File("scenario"),
                                    "FWSIM_FLASH_OUT=" + folder.File("flash.bin"),
                                    "XDG_RUNTIME_DIR=" + folder.File("run"),
                                    "XDG_CONFIG_HOME=" + folder.File("config"),
                                    "VX_COMMON_APPDATA=" + folder.File("common"),
                                    "HOME=" + folder.path,
                                    "PATH=/usr/bin:/bin"};
    if (startOnly)
        env.push_back("FW_BENCH_START_ONLY=1");
    for (const char* name : {"FW_BENCH_TRACE", "FW_BENCH_SMAPS"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    const std::string self = SelfPath();
    const std::string imageOption = "-ABSOLUTE_FIRMWARE_FILE_PATH=" + folder.File("image.bin");

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    const bool spawned = g_spawner->Start({self, imageOption}, env, out[1]);
    close(out[1]);
    if (!spawned)
    {
        close(out[0]);
        run.output = "the child cannot be started";
        return run;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;)
    {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        run.output.append(buffer, size_t(n));
    }
    close(out[0]);
    const BenchSupport::ChildSpawner::Result result = g_spawner->Finish();
    run.status = result.status;
    run.startNs = result.startNs;
    run.peakKb = result.peakKb;
    for (size_t at = 0; (at = run.output.find("bench ", at)) != std::string::npos;)
    {
        const size_t end = run.output.find('\n', at);
        const std::string line =
            run.output.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            run.figures[line.substr(0, space)] = line.substr(space + 1);
        at = end == std::string::npos ? run.output.size() : end;
    }
    run.ok = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 && !run.figures.count("error") &&
             run.figures.count(startOnly ? "ready_ns" : "update_ui_cpu");
    return run;
}

// One run of the minimal SDL2 window: milliseconds from before its exec to its drawing, and its
// peak memory in KiB; false when it did not draw.
bool RunPeer(const std::string& size, double& ms, long& peakKb)
{
    const std::string display = "DISPLAY=" + VX::Test::XvfbServer::GetDisplayName();
    std::string width = size.substr(0, size.find(' '));
    std::string height = size.substr(size.find(' ') + 1);
    const std::string path = FW_SDL_WINDOW_PEER;
    std::vector<std::string> env = {display, "PATH=/usr/bin:/bin"};
    if (const char* smaps = std::getenv("FW_BENCH_SMAPS"))
        env.push_back(std::string("FW_BENCH_SMAPS=") + smaps);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    const bool spawned = g_spawner->Start({path, width, height}, env, out[1]);
    close(out[1]);
    std::string output;
    char buffer[512];
    for (ssize_t n; spawned && (n = read(out[0], buffer, sizeof buffer)) != 0;)
    {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(buffer, size_t(n));
    }
    close(out[0]);
    if (!spawned)
        return false;
    const BenchSupport::ChildSpawner::Result result = g_spawner->Finish();
    const int status = result.status;
    const int64_t start = result.startNs;
    peakKb = result.peakKb;
    const size_t at = output.find("bench first_frame_ns ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos)
        return false;
    ms = (std::atof(output.c_str() + at + 21) - double(start)) / 1e6;
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The image and the controller's scenario of a run.
void WriteRunFiles(const Folder& folder, uint32_t imageBytes, int latencyMs)
{
    std::vector<char> image(imageBytes);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + (i >> 4) * 13 + 1) & 0xFF);
    std::ofstream(folder.File("image.bin"), std::ios::binary)
        .write(image.data(), std::streamsize(image.size()));
    std::ofstream(folder.File("scenario")) << "vendor_id = " << FW_DEFAULT_VID
                                           << "\nproduct_id = 0x55\nversion = 0x13\nversion_after = 0x1a\n"
                                              "latency_ms = "
                                           << latencyMs << "\n";
}

int RunParent(double idleSeconds, uint32_t imageBytes, int startRuns, uint32_t largeImageBytes)
{
    if (!VX::Test::XvfbServer::Start())
    {
        std::fprintf(stderr, "no Xvfb: %s\n", VX::Test::XvfbServer::GetError().c_str());
        return 2;
    }
    Folder folder;
    WriteRunFiles(folder, imageBytes, 1);
    const auto failed = [](const ChildRun& run)
    {
        std::fprintf(stderr, "the run did not complete (status %d): %s\n", run.status, run.output.c_str());
        return 1;
    };

    // The start, several times: the median and the best, and how much of it passed before main.
    // Each start beside one of the minimal SDL2 window of the same size, so both meet the same load.
    std::vector<double> firstFrames, beforeMain, readyFrames, firstFrameCpu, startPeaks, peerFrames,
        peerPeaks;
    // The two alternate which goes first; the server settles before each.
    int unsettled = 0;
    std::string windowSize;
    const auto runUpdater = [&]()
    {
        unsettled += SettleXServer() < 0;
        const ChildRun run = StartChild(folder, idleSeconds, imageBytes, true);
        if (!run.ok)
            return failed(run);
        firstFrames.push_back(run.SinceStartMs("first_frame_ns"));
        beforeMain.push_back(run.SinceStartMs("main_ns"));
        readyFrames.push_back(run.SinceStartMs("ready_ns"));
        firstFrameCpu.push_back(run.Number("first_frame_cpu") * 1000.0);
        startPeaks.push_back(double(run.peakKb) / 1024.0);
        const auto size = run.figures.find("window_size");
        windowSize = size == run.figures.end() ? "" : size->second;
        return 0;
    };
    const auto runPeer = [&]()
    {
        unsettled += SettleXServer() < 0;
        double peerMs = 0.0;
        long peerKb = 0;
        if (windowSize.empty() || !RunPeer(windowSize, peerMs, peerKb))
        {
            std::fprintf(stderr, "the minimal SDL2 window did not draw\n");
            return 1;
        }
        peerFrames.push_back(peerMs);
        peerPeaks.push_back(double(peerKb) / 1024.0);
        return 0;
    };
    // The peer opens a window of the updater's size: the first start tells it.
    if (runUpdater() != 0)
        return 1;
    firstFrames.clear();
    beforeMain.clear();
    readyFrames.clear();
    firstFrameCpu.clear();
    startPeaks.clear();
    for (int i = 0; i < startRuns; ++i)
    {
        const bool updaterFirst = i % 2 == 0;
        if ((updaterFirst ? runUpdater() : runPeer()) != 0 || (updaterFirst ? runPeer() : runUpdater()) != 0)
            return 1;
    }
    unsettled += SettleXServer() < 0;
    const ChildRun run = StartChild(folder, idleSeconds, imageBytes, false);
    if (!run.ok)
        return failed(run);
    if (std::getenv("FW_BENCH_TRACE"))
        std::fputs(run.output.c_str(), stderr);

    const double firstFrameMs = Median(firstFrames);
    const double idle = run.Number("idle_seconds");
    const double idlePercent = 100.0 * run.Number("idle_process_cpu") / idle;
    const double updateSeconds = run.Number("update_seconds");
    const double uiPercent = 100.0 * run.Number("update_ui_cpu") / updateSeconds;
    const double peakMb = double(run.peakKb) / 1024.0;
    const double presents = run.Number("update_presents");
    const double outside = run.Number("update_outside");
    std::printf("updater window (Xvfb, simulated controller at 1 ms a reply, image %u KiB)\n",
                imageBytes / 1024);
    std::printf(
        "  start to first frame     %8.1f ms  median of %d (best %.1f; main entered at %.1f; both versions"
        " shown at %.1f; process CPU used by then %.1f)   goal < %.0f ms: %s\n",
        firstFrameMs, startRuns, *std::min_element(firstFrames.begin(), firstFrames.end()),
        Median(beforeMain), Median(readyFrames), Median(firstFrameCpu), FirstFrameGoalMs,
        Verdict(firstFrameMs, FirstFrameGoalMs));
    const double peerMs = Median(peerFrames);
    const double startPeakMb = Median(startPeaks);
    const double peerPeakMb = Median(peerPeaks);
    const auto range = [](const std::vector<double>& v)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f-%.1f", *std::min_element(v.begin(), v.end()),
                      *std::max_element(v.begin(), v.end()));
        return std::string(text);
    };
    std::printf("  starts, alternating, the X server settled before each (%d did not settle in 5 s; a child"
                " that does nothing peaks at %.1f MB when started this way):\n"
                "    updater window      %6.1f ms (%s), peak %.1f MB (%s)\n"
                "    minimal SDL2 window %6.1f ms (%s), peak %.1f MB (%s)\n",
                unsettled, double(g_spawner->PeakOfNothing()) / 1024.0, firstFrameMs,
                range(firstFrames).c_str(), startPeakMb, range(startPeaks).c_str(), peerMs,
                range(peerFrames).c_str(), peerPeakMb, range(peerPeaks).c_str());
    std::printf(
        "  against a minimal SDL2 window of the same size and hint: %.1f ms (ratio %.2f, goal <= %.2f:"
        " %s), peak memory %.1f MB against %.1f MB (ratio %.2f, goal <= %.2f: %s)\n",
        peerMs, firstFrameMs / peerMs, PeerTimeGoalRatio,
        firstFrameMs / peerMs <= PeerTimeGoalRatio ? "met" : "NOT MET", startPeakMb, peerPeakMb,
        startPeakMb / peerPeakMb, PeerMemoryGoalRatio,
        startPeakMb / peerPeakMb <= PeerMemoryGoalRatio ? "met" : "NOT MET");
    std::printf("  idle CPU, whole process  %8.3f %%   over %.1f s (UI thread %.3f %%; %.1f loop passes/s; "
                "%.0f presents)"
                "   goal < %.2f %%: %s\n",
                idlePercent, idle, 100.0 * run.Number("idle_ui_cpu") / idle, run.Number("idle_passes") / idle,
                run.Number("idle_presents"), IdleGoalPercent, Verdict(idlePercent, IdleGoalPercent));
    std::printf("  update, UI thread CPU    %8.3f %%   (whole process %.2f %%; %.0f blocks in %.2f s = %.2f "
                "blocks/ms;"
                " result %.0f)   goal < %.0f %%: %s\n",
                uiPercent, 100.0 * run.Number("update_process_cpu") / updateSeconds,
                run.Number("update_blocks"), updateSeconds,
                run.Number("update_blocks") / updateSeconds / 1000.0, run.Number("update_result"),
                UpdateGoalPercent, Verdict(uiPercent, UpdateGoalPercent));
    std::printf(
        "  update, presented        %8.0f px  (%.0f presents, %.1f/s, %.0f px each; progress bar at %s;"
        " %.0f presents switching the screen to updating, then %.0f outside the bar)   goal: the bar only: "
        "%s\n",
        run.Number("update_area"), presents, presents / updateSeconds,
        presents > 0 ? run.Number("update_area") / presents : 0.0, run.figures.at("bar_rect").c_str(),
        run.Number("update_switch_presents"), outside, outside == 0 ? "met" : "NOT MET");
    std::printf("  peak memory              %8.1f MB  (resident high-water mark of the whole run)   goal < "
                "%.0f MB: %s\n",
                peakMb, MemoryGoalMb, Verdict(peakMb, MemoryGoalMb));
    if (largeImageBytes == 0)
        return 0;

    // The large image's update, at the controller's full speed: its peak against the usual run's
    // plus one copy of the image. The simulated controller lives in the process and keeps what it
    // was sent in its own flash (a vector that grows), so the whole run's peak holds that too; the
    // peak once the first blocks are written holds everything of ours and little of the controller's.
    Folder large;
    WriteRunFiles(large, largeImageBytes, 0);
    unsettled += SettleXServer() < 0;
    const ChildRun big = StartChild(large, 1.0, largeImageBytes, false);
    if (!big.ok)
        return failed(big);
    const double imageMb = double(largeImageBytes) / 1048576.0;
    const double earlyMb = big.Number("update_early_peak_kb") / 1024.0;
    const double bigPeakMb = double(big.peakKb) / 1024.0;
    const double allowedMb = peakMb + imageMb;
    std::printf(
        "  %.0f MiB image, update at full speed (%.0f blocks in %.1f s, result %.0f):\n"
        "    peak at its first blocks         %6.1f MB   (%.1f %% of it done)   goal <= the usual peak "
        "%.1f + %.1f = %.1f MB: %s\n"
        "    peak of the whole run            %6.1f MB   (%.1f without the simulated controller's own "
        "flash of %.1f MB, which grows as a vector in this process)\n",
        imageMb, big.Number("update_blocks"), big.Number("update_seconds"), big.Number("update_result"),
        earlyMb, 100.0 * big.Number("update_early_fraction"), peakMb, imageMb, allowedMb,
        earlyMb <= allowedMb ? "met" : "NOT MET", bigPeakMb, bigPeakMb - imageMb, imageMb);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("FW_BENCH_CHILD"))
        return RunChild(argc, argv);
    double idleSeconds = 10.0;
    uint32_t imageKib = 128;
    int startRuns = 5;
    uint32_t largeImageMib = 16;
    bool usage = (argc % 2) == 0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--image-kib") == 0)
            imageKib = uint32_t(std::atol(argv[i + 1]));
        else if (std::strcmp(argv[i], "--start-runs") == 0)
            startRuns = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--large-image-mib") == 0)
            largeImageMib = uint32_t(std::atol(argv[i + 1]));
        else
            usage = true;
    }
    if (usage || idleSeconds <= 0.0 || imageKib == 0 || startRuns < 1 || largeImageMib > 16)
    {
        std::fprintf(stderr,
                     "usage: %s [--idle-seconds N] [--image-kib N] [--start-runs N] [--large-image-mib N]\n"
                     "--large-image-mib 0 leaves out the large image's update (at most 16, default 16).\n"
                     "FW_BENCH_TRACE=1 also lists every present during the update.\n",
                     argv[0]);
        return 2;
    }
    BenchSupport::ChildSpawner spawner;
    if (!spawner.Ready())
        return 2;
    g_spawner = &spawner;
    return RunParent(idleSeconds, imageKib * 1024, startRuns, largeImageMib * 1048576);
}
