// The updater's window under Xvfb with the simulated controller, measured against its goals:
//  - the shipped program's start to its first frame, the controller found at once (goal < 200 ms);
//  - that start beside a minimal SDL2 window's (goals: at most 1.15 times its time, 1.5 times its
//    peak memory);
//  - CPU of the open, idle screen over 10 s (goal < 0.05% of a core: the loop sleeps);
//  - CPU of the user-interface thread during an update at one block per millisecond (goal < 10% of
//    a core), and what was presented meanwhile: only the progress bar's area;
//  - peak memory of the process (goal < 40 MB);
//  - a windowed update of a large image (16 MiB unless told): its peak at most the peak of the
//    usual image's run under the same conditions plus one copy of the image.
//
// The parent starts an Xvfb of its own, writes the controller's scenario and an image, and starts
// the programs from a small helper process (bench/Support/ChildSpawner.h), so each peak is the
// child's own. The starts are timed from outside, from before the exec to the first drawing in the
// child's window as the X server reports it (bench/Support/XFrameWatcher.h), in rounds of three in
// turn: the shipped program (closed as a window manager would once its window is still), the minimal
// SDL2 window (bench/Windows/SdlWindowPeer.c) and this benchmark's copy of the updater. The copy is
// this binary started again with the simulated controller's variables: the updater's application
// class and start-up and the program's built-in documents, with a probe on the loop's idle pass that
// takes the figures inside (the idle and update CPU, the presents) and clicks UPDATE FIRMWARE and
// EXIT through the window's own input path; the starts show how far it is from the program. Before
// each start the X server is left to settle (no CPU used for a while): a program started while the
// server still tears down the last one's window would be timed with that work. Each verdict is
// taken from the medians of the repetitions and speaks only when the median's 95% interval lies on
// one side of the goal (bench/Support/Figures.h).
#include "App/Application.h"
#include "bench/Support/ChildSpawner.h"
#include "bench/Support/Figures.h"
#include "bench/Support/XFrameWatcher.h"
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
#include <cmath>
#include <csignal>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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
                Report("first_frame_hwm_kb", PeakResidentKb());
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
            // The run this phase's click started has ended (a small image at the controller's full speed
            // may end between two passes, never seen running; no run came before it).
            if (result != LUpdateEngineInterface::UpdateResultRunning &&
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
// The parent: the display, the controller's files, the children, the figures.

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
BenchSupport::XFrameWatcher* g_watcher = nullptr;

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

// A field of /proc/<pid>/status in KiB ("VmHWM:"); NaN once the process is gone.
double StatusKb(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return double(std::atol(line.c_str() + std::strlen(field)));
    return NAN;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The "bench <name> <value>" lines a child printed.
std::map<std::string, std::string> Figures(const std::string& output)
{
    std::map<std::string, std::string> figures;
    for (size_t at = 0; (at = output.find("bench ", at)) != std::string::npos;)
    {
        const size_t end = output.find('\n', at);
        const std::string line =
            output.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            figures[line.substr(0, space)] = line.substr(space + 1);
        at = end == std::string::npos ? output.size() : end;
    }
    return figures;
}

// One run of a program: what it printed, how it ended, and as seen from outside, its window's first
// drawing and its memory then.
struct ChildRun
{
    std::map<std::string, std::string> figures;
    std::string output;
    std::string error; // empty when the run went as it should
    int status = -1;
    long peakKb = 0; // wait4's, over the whole life
    int64_t startNs = 0;
    double firstFrameMs = NAN;    // watched, from before the exec
    double firstFrameHwmKb = NAN; // VmHWM read from outside as soon as the first frame was seen
    double settledHwmKb = NAN;    // and once the window had been still for a while
    uint32_t window = 0;

    bool ok() const { return error.empty(); }
    double Number(const char* name) const
    {
        const auto found = figures.find(name);
        return found == figures.end() ? NAN : std::atof(found->second.c_str());
    }
    // Milliseconds from before the exec to the time the child reported under the name.
    double SinceStartMs(const char* name) const { return (Number(name) - double(startNs)) / 1e6; }
};

enum class Watch
{
    No,            // the child ends by itself; nothing is watched
    FirstFrame,    // its first frame is watched; it ends by itself
    FirstAndClose, // its first frame, then its memory once the window is still; then it is closed
};

// Runs argv with env from the helper, its output into the folder's file, as the watch says.
ChildRun RunChildProcess(const Folder& folder, const std::vector<std::string>& argv,
                         const std::vector<std::string>& env, Watch watch)
{
    ChildRun run;
    const std::string outputPath = folder.File("child.out");
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
    {
        run.error = "no output file";
        return run;
    }
    if (watch != Watch::No)
        g_watcher->Expect();
    const bool spawned = g_spawner->Start(argv, env, out);
    close(out);
    if (!spawned)
    {
        run.error = argv[0] + ": cannot be started";
        return run;
    }
    const pid_t pid = g_spawner->Pid();
    if (watch != Watch::No && pid > 0)
    {
        const BenchSupport::XFrameWatcher::Frame frame =
            g_watcher->WaitForFirstFrame(MonotonicNs() + 30000000000);
        if (!frame.seen)
            run.error = "no window was drawn in 30 s";
        else
        {
            run.firstFrameHwmKb = StatusKb(pid, "VmHWM:");
            run.firstFrameMs = double(frame.ns);
            run.window = frame.window;
        }
        if (watch == Watch::FirstAndClose && frame.seen)
        {
            // Still for half a second: the controller found, both versions shown.
            if (!g_watcher->WaitUntilQuiet(500000000, MonotonicNs() + 20000000000))
                run.error = "the window did not come to rest in 20 s";
            run.settledHwmKb = StatusKb(pid, "VmHWM:");
            g_watcher->AskToClose(frame.window);
        }
        if (watch == Watch::FirstAndClose || !frame.seen)
        {
            // The helper reaps the child as soon as it ends; one that does not is ended.
            const int64_t deadline = MonotonicNs() + (frame.seen ? 10000000000 : 0);
            while (kill(pid, 0) == 0 && MonotonicNs() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (kill(pid, SIGKILL) == 0 && run.error.empty())
                run.error = "the window did not close when asked";
        }
    }
    const BenchSupport::ChildSpawner::Result result = g_spawner->Finish();
    run.status = result.status;
    run.startNs = result.startNs;
    run.peakKb = result.peakKb;
    run.firstFrameMs = (run.firstFrameMs - double(run.startNs)) / 1e6;
    run.output = ReadFile(outputPath);
    run.figures = Figures(run.output);
    if (run.error.empty() && (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0))
        run.error = "it ended with status " + std::to_string(run.status);
    if (run.error.empty() && run.figures.count("error"))
        run.error = run.figures["error"];
    return run;
}

// The environment of the updater (the program or the benchmark's copy of it) on the folder's files.
std::vector<std::string> UpdaterEnvironment(const Folder& folder)
{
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
    return {"DISPLAY=" + VX::Test::XvfbServer::GetDisplayName(),
            "FLASHWRIGHT_HID_LIBRARY=" FW_FWSIM_LIBRARY,
            "FWSIM_SCENARIO=" + folder.File("scenario"),
            "FWSIM_FLASH_OUT=" + folder.File("flash.bin"),
            "XDG_RUNTIME_DIR=" + folder.File("run"),
            "XDG_CONFIG_HOME=" + folder.File("config"),
            "VX_COMMON_APPDATA=" + folder.File("common"),
            "HOME=" + folder.path,
            "PATH=/usr/bin:/bin"};
}

std::string ImageOption(const Folder& folder)
{
    return "-ABSOLUTE_FIRMWARE_FILE_PATH=" + folder.File("image.bin");
}

// The benchmark's copy of the updater with the probe: a whole run, or only its start (watched).
ChildRun RunCopy(const Folder& folder, double idleSeconds, uint32_t imageBytes, bool startOnly)
{
    std::vector<std::string> env = UpdaterEnvironment(folder);
    env.push_back("FW_BENCH_CHILD=1");
    env.push_back("FW_BENCH_IDLE_SECONDS=" + std::to_string(idleSeconds));
    env.push_back("FW_BENCH_IMAGE_BYTES=" + std::to_string(imageBytes));
    if (startOnly)
        env.push_back("FW_BENCH_START_ONLY=1");
    for (const char* name : {"FW_BENCH_TRACE", "FW_BENCH_SMAPS"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    ChildRun run = RunChildProcess(folder, {SelfPath(), ImageOption(folder)}, env,
                                   startOnly ? Watch::FirstFrame : Watch::No);
    if (run.ok() && !run.figures.count(startOnly ? "ready_ns" : "update_ui_cpu"))
        run.error = "the run did not report its figures";
    return run;
}

// The shipped program itself, started as a user would and closed once its window is still.
ChildRun RunProgram(const Folder& folder)
{
    return RunChildProcess(folder, {FW_PROGRAM, ImageOption(folder)}, UpdaterEnvironment(folder),
                           Watch::FirstAndClose);
}

// The minimal SDL2 window of the given size ("width height").
ChildRun RunPeer(const Folder& folder, const std::string& size)
{
    std::vector<std::string> env = {"DISPLAY=" + VX::Test::XvfbServer::GetDisplayName(),
                                    "PATH=/usr/bin:/bin"};
    if (const char* smaps = std::getenv("FW_BENCH_SMAPS"))
        env.push_back(std::string("FW_BENCH_SMAPS=") + smaps);
    ChildRun run = RunChildProcess(
        folder, {FW_SDL_WINDOW_PEER, size.substr(0, size.find(' ')), size.substr(size.find(' ') + 1)}, env,
        Watch::FirstFrame);
    if (run.ok() && !run.figures.count("first_frame_ns"))
        run.error = "the minimal SDL2 window did not draw";
    return run;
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

using BenchSupport::Summarise;
using BenchSupport::Summary;

// A series of figures, one value a run.
struct Series
{
    std::vector<double> values;
    void Add(double value) { values.push_back(value); }
    Summary Sum() const { return Summarise(values); }
    std::string Text(const char* format = "%.1f") const { return Sum().Text(format); }
};

struct Options
{
    double idleSeconds = 10.0;
    uint32_t imageBytes = 128 * 1024;
    int startRuns = 15;
    int usualRuns = 3;
    uint32_t largeImageBytes = 16 * 1048576;
    int largeRuns = 3;
};

int Failed(const char* what, const ChildRun& run)
{
    std::fprintf(stderr, "%s did not complete (%s, status %d):\n%s\n", what, run.error.c_str(), run.status,
                 run.output.c_str());
    return 1;
}

// The starts: the program, the benchmark's copy of it and the minimal SDL2 window in turn, the order
// rotating each round, all timed from outside to their window's first drawing.
int MeasureStarts(const Folder& folder, const Options& options, int& unsettled)
{
    // The peer opens a window of the updater's size: a first start of the copy tells it.
    unsettled += SettleXServer() < 0;
    const ChildRun first = RunCopy(folder, options.idleSeconds, options.imageBytes, true);
    if (!first.ok())
        return Failed("the first start", first);
    const auto sizeFigure = first.figures.find("window_size");
    const std::string windowSize = sizeFigure == first.figures.end() ? "480 340" : sizeFigure->second;

    Series programMs, programFirstMb, programSettledMb, programPeakMb, copyMs, copyOwnMs, copyReadyMs,
        copyCpuMs, copyFirstMb, copyPeakMb, peerMs, peerOwnMs, peerPeakMb, ratio, copyLessMs, copyLessMb;
    for (int round = 0; round < options.startRuns; ++round)
    {
        ChildRun program, copy, peer;
        for (int i = 0; i < 3; ++i)
        {
            unsettled += SettleXServer() < 0;
            switch ((round + i) % 3)
            {
            case 0:
                program = RunProgram(folder);
                if (!program.ok())
                    return Failed("the program's start", program);
                break;
            case 1:
                copy = RunCopy(folder, options.idleSeconds, options.imageBytes, true);
                if (!copy.ok())
                    return Failed("the copy's start", copy);
                break;
            default:
                peer = RunPeer(folder, windowSize);
                if (!peer.ok())
                    return Failed("the minimal SDL2 window", peer);
                break;
            }
        }
        programMs.Add(program.firstFrameMs);
        programFirstMb.Add(program.firstFrameHwmKb / 1024.0);
        programSettledMb.Add(program.settledHwmKb / 1024.0);
        programPeakMb.Add(double(program.peakKb) / 1024.0);
        copyMs.Add(copy.firstFrameMs);
        copyOwnMs.Add(copy.SinceStartMs("first_frame_ns"));
        copyReadyMs.Add(copy.SinceStartMs("ready_ns"));
        copyCpuMs.Add(copy.Number("first_frame_cpu") * 1000.0);
        copyFirstMb.Add(copy.Number("first_frame_hwm_kb") / 1024.0);
        copyPeakMb.Add(double(copy.peakKb) / 1024.0);
        peerMs.Add(peer.firstFrameMs);
        peerOwnMs.Add(peer.SinceStartMs("first_frame_ns"));
        peerPeakMb.Add(double(peer.peakKb) / 1024.0);
        ratio.Add(program.firstFrameMs / peer.firstFrameMs);
        copyLessMs.Add(program.firstFrameMs - copy.firstFrameMs);
        copyLessMb.Add((program.firstFrameHwmKb - copy.Number("first_frame_hwm_kb")) / 1024.0);
    }

    const Summary ms = programMs.Sum();
    const Summary memoryRatio = BenchSupport::Ratio(programSettledMb.Sum(), peerPeakMb.Sum());
    std::printf("start to the first frame, %d rounds of the program (%s), the benchmark's copy of it and a "
                "minimal SDL2 window of the same size in turn, the X server settled before each (%d did "
                "not settle in 5 s), each timed from before its exec to its window's first drawing as "
                "the X server reports it (%s); medians (ranges):\n",
                options.startRuns, FW_PROGRAM, unsettled,
                g_watcher->ServerTimes() ? "the server's time stamps" : "read times");
    std::printf("  program             %s ms   goal < %.0f ms: %s\n", programMs.Text().c_str(),
                FirstFrameGoalMs, BenchSupport::Verdict(ms, FirstFrameGoalMs, true).c_str());
    std::printf("  minimal SDL2 window %s ms (by its own clock %s ms)\n", peerMs.Text().c_str(),
                peerOwnMs.Text().c_str());
    std::printf(
        "  program / SDL2 window, each round: %s (95%% interval of the median %s)   goal <= %.2f: %s\n",
        ratio.Text("%.2f").c_str(), ratio.Sum().IntervalText().c_str(), PeerTimeGoalRatio,
        BenchSupport::Verdict(ratio.Sum(), PeerTimeGoalRatio, true).c_str());
    std::printf("  peak memory: the program %s MB at its first frame, %s MB once still (controller found, "
                "versions shown), %s MB over its life; the SDL2 window %s MB (a child that does nothing "
                "peaks at %.1f MB started this way)\n",
                programFirstMb.Text().c_str(), programSettledMb.Text().c_str(), programPeakMb.Text().c_str(),
                peerPeakMb.Text().c_str(), double(g_spawner->PeakOfNothing()) / 1024.0);
    std::printf("  program once still / SDL2 window: %s   goal <= %.2f: %s\n",
                memoryRatio.Text("%.2f").c_str(), PeerMemoryGoalRatio,
                BenchSupport::Verdict(memoryRatio, PeerMemoryGoalRatio, true).c_str());
    std::printf("  the benchmark's copy (the program's application class and documents in this benchmark's "
                "binary, which the figures below measure): first frame %s ms (by its own clock %s; both "
                "versions shown at %s; process CPU by then %s), memory at its first frame %s MB, peak %s MB; "
                "each round the program took %s ms and %s MB more to its first frame\n",
                copyMs.Text().c_str(), copyOwnMs.Text().c_str(), copyReadyMs.Text().c_str(),
                copyCpuMs.Text().c_str(), copyFirstMb.Text().c_str(), copyPeakMb.Text().c_str(),
                copyLessMs.Text().c_str(), copyLessMb.Text("%.2f").c_str());
    return 0;
}

// The usual run: the window idle, then an update at one block per millisecond.
int MeasureUsualRuns(const Folder& folder, const Options& options, int& unsettled, double& peakMb)
{
    Series idle, idleUi, idlePasses, ui, process, blocksPerMs, presentsPerS, areaPerPresent, peak;
    double outside = 0, switching = 0;
    std::string bar;
    for (int i = 0; i < options.usualRuns; ++i)
    {
        unsettled += SettleXServer() < 0;
        const ChildRun run = RunCopy(folder, options.idleSeconds, options.imageBytes, false);
        if (!run.ok())
            return Failed("the usual run", run);
        if (std::getenv("FW_BENCH_TRACE"))
            std::fputs(run.output.c_str(), stderr);
        const double idleSeconds = run.Number("idle_seconds");
        const double updateSeconds = run.Number("update_seconds");
        const double presents = run.Number("update_presents");
        idle.Add(100.0 * run.Number("idle_process_cpu") / idleSeconds);
        idleUi.Add(100.0 * run.Number("idle_ui_cpu") / idleSeconds);
        idlePasses.Add(run.Number("idle_passes") / idleSeconds);
        ui.Add(100.0 * run.Number("update_ui_cpu") / updateSeconds);
        process.Add(100.0 * run.Number("update_process_cpu") / updateSeconds);
        blocksPerMs.Add(run.Number("update_blocks") / updateSeconds / 1000.0);
        presentsPerS.Add(presents / updateSeconds);
        areaPerPresent.Add(presents > 0 ? run.Number("update_area") / presents : 0.0);
        peak.Add(double(run.peakKb) / 1024.0);
        outside = std::max(outside, run.Number("update_outside"));
        switching = std::max(switching, run.Number("update_switch_presents"));
        bar = run.figures.count("bar_rect") ? run.figures.at("bar_rect") : "?";
    }
    peakMb = peak.Sum().median;
    std::printf("the benchmark's copy, %d runs (image %u KiB, the simulated controller at 1 ms a reply); "
                "medians (ranges):\n",
                options.usualRuns, options.imageBytes / 1024);
    std::printf("  idle CPU, whole process   %s %% over %.0f s (UI thread %s %%; %s loop passes/s)   goal < "
                "%.2f %%: %s\n",
                idle.Text("%.3f").c_str(), options.idleSeconds, idleUi.Text("%.3f").c_str(),
                idlePasses.Text("%.1f").c_str(), IdleGoalPercent,
                BenchSupport::Verdict(idle.Sum(), IdleGoalPercent, true).c_str());
    std::printf(
        "  update, UI thread CPU     %s %% (whole process %s %%; %s blocks/ms)   goal < %.0f %%: %s\n",
        ui.Text("%.2f").c_str(), process.Text("%.2f").c_str(), blocksPerMs.Text("%.2f").c_str(),
        UpdateGoalPercent, BenchSupport::Verdict(ui.Sum(), UpdateGoalPercent, true).c_str());
    std::printf("  update, presented         %s presents/s of %s px each (progress bar at %s; at most %.0f "
                "presents switching the screen to updating, then at most %.0f outside the bar)   goal: the "
                "bar only: %s\n",
                presentsPerS.Text("%.1f").c_str(), areaPerPresent.Text("%.0f").c_str(), bar.c_str(),
                switching, outside, outside == 0 ? "met" : "NOT MET");
    std::printf("  peak memory               %s MB (resident high-water mark of the whole run)   goal < %.0f "
                "MB: %s\n",
                peak.Text().c_str(), MemoryGoalMb,
                BenchSupport::Verdict(peak.Sum(), MemoryGoalMb, true).c_str());
    return 0;
}

// A large image's update beside the usual image's under the same conditions (the controller at
// full speed, a second of idle), in turn: the large run's peak against the usual run's plus one
// copy of the image. The simulated controller lives in the process and keeps what it was sent in a
// flash vector of its own, one more copy of the image by the end of the run, which is not the
// program's: it is taken off the whole run's peak.
int MeasureLargeImage(const Options& options, int& unsettled)
{
    Folder usual, large;
    WriteRunFiles(usual, options.imageBytes, 0);
    WriteRunFiles(large, options.largeImageBytes, 0);
    const double imageMb = double(options.largeImageBytes) / 1048576.0;
    const double flashMb = imageMb;
    Series usualPeak, earlyPeak, earlyFraction, wholePeak, withoutFlash, excess, earlyExcess, seconds;
    for (int i = 0; i < options.largeRuns; ++i)
    {
        ChildRun small, big;
        for (int j = 0; j < 2; ++j)
        {
            unsettled += SettleXServer() < 0;
            if ((i + j) % 2 == 0)
                small = RunCopy(usual, 1.0, options.imageBytes, false);
            else
                big = RunCopy(large, 1.0, options.largeImageBytes, false);
        }
        if (!small.ok())
            return Failed("the usual run at full speed", small);
        if (!big.ok())
            return Failed("the large image's run", big);
        const double smallMb = double(small.peakKb) / 1024.0;
        const double bigMb = double(big.peakKb) / 1024.0;
        usualPeak.Add(smallMb);
        earlyPeak.Add(big.Number("update_early_peak_kb") / 1024.0);
        earlyFraction.Add(100.0 * big.Number("update_early_fraction"));
        wholePeak.Add(bigMb);
        withoutFlash.Add(bigMb - flashMb);
        excess.Add(bigMb - flashMb - (smallMb + imageMb));
        earlyExcess.Add(big.Number("update_early_peak_kb") / 1024.0 - (smallMb + imageMb));
        seconds.Add(big.Number("update_seconds"));
    }
    std::printf(
        "a %.0f MiB image beside the %u KiB one, %d runs of each in turn, the controller at full speed "
        "and 1 s of idle for both; medians (ranges):\n",
        imageMb, options.imageBytes / 1024, options.largeRuns);
    std::printf("  usual image: peak %s MB; large image: update %s s, peak of the whole run %s MB, %s MB "
                "without the simulated controller's flash (%.1f MB, a vector in this process)\n",
                usualPeak.Text().c_str(), seconds.Text().c_str(), wholePeak.Text().c_str(),
                withoutFlash.Text().c_str(), flashMb);
    std::printf("  the whole run without the flash, over the usual peak + %.1f MB: %s MB   goal <= 0: %s\n",
                imageMb, excess.Text("%.2f").c_str(), BenchSupport::Verdict(excess.Sum(), 0.0, true).c_str());
    std::printf(
        "  (its peak once the first blocks are written, %s %% done, before the flash has grown: %s MB, "
        "%s MB over the usual peak + %.1f MB)\n",
        earlyFraction.Text("%.1f").c_str(), earlyPeak.Text().c_str(), earlyExcess.Text("%.2f").c_str(),
        imageMb);
    return 0;
}

int RunParent(const Options& options)
{
    if (!VX::Test::XvfbServer::Start())
    {
        std::fprintf(stderr, "no Xvfb: %s\n", VX::Test::XvfbServer::GetError().c_str());
        return 2;
    }
    BenchSupport::XFrameWatcher watcher;
    if (!watcher.Open(VX::Test::XvfbServer::GetDisplayName()))
    {
        std::fprintf(stderr, "the display cannot be watched: %s\n", watcher.Error().c_str());
        return 2;
    }
    g_watcher = &watcher;
    std::printf("updater window under Xvfb with the simulated controller (%s at the start)\n",
                BenchSupport::Machine().c_str());
    std::fflush(stdout);
    Folder folder;
    WriteRunFiles(folder, options.imageBytes, 1);
    int unsettled = 0;
    if (MeasureStarts(folder, options, unsettled) != 0)
        return 1;
    std::fflush(stdout);
    double peakMb = 0;
    if (MeasureUsualRuns(folder, options, unsettled, peakMb) != 0)
        return 1;
    std::fflush(stdout);
    if (options.largeImageBytes > 0 && MeasureLargeImage(options, unsettled) != 0)
        return 1;
    std::printf("(%s at the end; %d times the X server did not settle in 5 s)\n",
                BenchSupport::Machine().c_str(), unsettled);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("FW_BENCH_CHILD"))
        return RunChild(argc, argv);
    Options options;
    bool usage = (argc % 2) == 0;
    uint32_t imageKib = options.imageBytes / 1024;
    uint32_t largeImageMib = options.largeImageBytes / 1048576;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--idle-seconds") == 0)
            options.idleSeconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--image-kib") == 0)
            imageKib = uint32_t(std::atol(argv[i + 1]));
        else if (std::strcmp(argv[i], "--start-runs") == 0)
            options.startRuns = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--usual-runs") == 0)
            options.usualRuns = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--large-image-mib") == 0)
            largeImageMib = uint32_t(std::atol(argv[i + 1]));
        else if (std::strcmp(argv[i], "--large-runs") == 0)
            options.largeRuns = std::atoi(argv[i + 1]);
        else
            usage = true;
    }
    options.imageBytes = imageKib * 1024;
    options.largeImageBytes = largeImageMib * 1048576;
    if (usage || options.idleSeconds <= 0.0 || imageKib == 0 || options.startRuns < 1 ||
        options.usualRuns < 1 || options.largeRuns < 1 || largeImageMib > 16)
    {
        std::fprintf(stderr,
                     "usage: %s [--idle-seconds N] [--image-kib N] [--start-runs N] [--usual-runs N]\n"
                     "          [--large-image-mib N] [--large-runs N]\n"
                     "--large-image-mib 0 leaves out the large image's update (at most 16, default 16).\n"
                     "FW_BENCH_TRACE=1 also lists every present during the update.\n",
                     argv[0]);
        return 2;
    }
    BenchSupport::ChildSpawner spawner;
    if (!spawner.Ready())
        return 2;
    g_spawner = &spawner;
    return RunParent(options);
}
