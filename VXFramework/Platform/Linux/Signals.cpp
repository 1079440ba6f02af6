#include "VXFramework/Platform/Signals.h"

#include <atomic>
#include <csignal>

namespace VX::Platform
{

namespace
{

constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free atomics, so the handler may use them.
std::atomic<int> g_deferrals{0};
std::atomic<int> g_recorded{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnTerminationSignal(int signal)
{
    if (g_deferrals.load() > 0)
    {
        g_recorded.store(signal);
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

} // namespace VX::Platform
