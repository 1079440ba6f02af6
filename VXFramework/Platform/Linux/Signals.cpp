#include "VXFramework/Platform/Signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace VX::Platform
{

namespace
{

constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free atomics, so the handler may use them.
std::atomic<int> g_deferrals{0};
std::atomic<int> g_recorded{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The self-pipe that wakes a sleeping loop: read end, write end.
std::atomic<int> g_wakeRead{-1};
std::atomic<int> g_wakeWrite{-1};

void OnTerminationSignal(int signal)
{
    if (g_deferrals.load() > 0)
    {
        g_recorded.store(signal);
        if (const int fd = g_wakeWrite.load(); fd >= 0)
        {
            const int saved = errno;
            // Non-blocking: a full pipe already wakes the reader.
            [[maybe_unused]] const ssize_t written = write(fd, "s", 1);
            errno = saved;
        }
        return;
    }
    // Not deferred: end as the signal's default action would.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void OnBrokenPipe(int) {}

} // namespace

void InstallTerminationHandlers()
{
    struct sigaction pipe
    {
    };
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler != SIG_IGN)
    {
        pipe = {};
        pipe.sa_handler = OnBrokenPipe;
        sigemptyset(&pipe.sa_mask);
        pipe.sa_flags = SA_RESTART;
        sigaction(SIGPIPE, &pipe, nullptr);
    }
    if (g_wakeRead.load() < 0)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0)
        {
            g_wakeRead.store(fds[0]);
            g_wakeWrite.store(fds[1]);
        }
    }
    for (const int signal : TerminationSignals)
    {
        struct sigaction current
        {
        };
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

void DeferTermination()
{
    g_deferrals.fetch_add(1);
}

void UndeferTermination()
{
    g_deferrals.fetch_sub(1);
}

int TakeTerminationSignal()
{
    return g_recorded.exchange(0);
}

int GetTerminationWakeDescriptor()
{
    return g_wakeRead.load();
}

} // namespace VX::Platform
