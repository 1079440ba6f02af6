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

// Every signal whose default action ends the process and that a handler can catch: none of them
// may cut an update short (only SIGKILL and the cable can).
constexpr int TerminationSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                      SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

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

// Writes past the file-size limit (a log redirected into a file under `ulimit -f`) fail with EFBIG
// instead of ending the process; the text is dropped.
void OnFileTooLarge(int) {}

// Replaces the default action of a signal that would end the process with a handler that does
// nothing, unless the process was started with it ignored.
void CatchHarmless(int signal, void (*handler)(int))
{
    struct sigaction action
    {
    };
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
        return;
    action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

void InstallTerminationHandlers()
{
    CatchHarmless(SIGPIPE, OnBrokenPipe);
    CatchHarmless(SIGXFSZ, OnFileTooLarge);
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
