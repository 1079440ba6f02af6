#include "VXFramework/Platform/Signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VX::Platform
{

namespace
{

enum class Kind
{
    Harmless, // never ends the process: a handler that does nothing
    Ending,   // ends the process unless termination is deferred
    Fault,    // as Ending when another process sent it; a fault of ours keeps its crash
};

struct SignalEntry
{
    int signal;
    Kind kind;
};

// Every signal whose default action ends the process and that a handler can catch (all but
// SIGKILL; the real-time ones are added from SIGRTMIN to SIGRTMAX): none of them may cut an update
// short (only SIGKILL and the cable can). SIGCHLD, SIGCONT, SIGURG and SIGWINCH end nothing, and
// the stop signals stop rather than end.
constexpr SignalEntry SignalTable[] = {
    {SIGPIPE, Kind::Harmless}, {SIGXFSZ, Kind::Harmless}, {SIGINT, Kind::Ending},  {SIGTERM, Kind::Ending},
    {SIGHUP, Kind::Ending},    {SIGQUIT, Kind::Ending},   {SIGUSR1, Kind::Ending}, {SIGUSR2, Kind::Ending},
    {SIGALRM, Kind::Ending},   {SIGVTALRM, Kind::Ending}, {SIGPROF, Kind::Ending}, {SIGXCPU, Kind::Ending},
    {SIGIO, Kind::Ending},     {SIGPWR, Kind::Ending},
#ifdef SIGSTKFLT
    {SIGSTKFLT, Kind::Ending},
#endif
    {SIGSEGV, Kind::Fault},    {SIGBUS, Kind::Fault},     {SIGFPE, Kind::Fault},   {SIGILL, Kind::Fault},
    {SIGABRT, Kind::Fault},    {SIGTRAP, Kind::Fault},    {SIGSYS, Kind::Fault},
};

// Lock-free atomics, so the handler may use them.
std::atomic<int> g_deferrals{0};
std::atomic<int> g_recorded{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The self-pipe that wakes a sleeping loop: read end, write end.
std::atomic<int> g_wakeRead{-1};
std::atomic<int> g_wakeWrite{-1};
// SetEndingCleanup's routines, in the order set.
std::atomic<void (*)()> g_endingCleanup[4];
static_assert(std::atomic<void (*)()>::is_always_lock_free);
// The one a modal wait watches.
std::atomic<int> g_modalWakeRead{-1};
std::atomic<int> g_modalWakeWrite{-1};

// The window loop's answer to "may a signal end the program now" (user-interface thread only).
std::function<bool()> g_modalWaitCheck;

// The action each fault signal had before ours (the default, or a sanitizer's handler), put back
// for a fault of our own. Written before the handler is installed, only read by it.
struct sigaction g_previous[_NSIG];
// The signals whose action is ours (set before the action is installed).
bool g_caught[_NSIG];

// A signal another process sent (kill, sigqueue, tgkill from elsewhere), not one the kernel raised
// for a fault of this process or one this process raised itself (abort).
bool SentByAnotherProcess(const siginfo_t* info)
{
    return info != nullptr && info->si_code <= 0 && info->si_pid != getpid();
}

void EndAsByDefault(int signal)
{
    RunEndingCleanup();
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Blocked while this handler runs; taken with the default action when it returns.
    raise(signal);
}

void OnTerminationSignal(int signal, siginfo_t* info, void*)
{
    const int saved = errno;
    bool fault = false;
    for (const SignalEntry& entry : SignalTable)
        if (entry.signal == signal)
            fault = entry.kind == Kind::Fault;
    if (fault && !SentByAnotherProcess(info))
    {
        RunEndingCleanup();
        sigaction(signal, &g_previous[signal], nullptr);
        // A fault the kernel raised comes back when the instruction runs again, now under the
        // previous action; one raised by the process itself (abort, a trap) is raised again.
        const bool repeats = info != nullptr && info->si_code > 0 && signal != SIGTRAP && signal != SIGSYS;
        if (!repeats)
            raise(signal);
        errno = saved;
        return;
    }
    if (g_deferrals.load() > 0)
    {
        g_recorded.store(signal);
        // Non-blocking: a full pipe already wakes the reader.
        for (const std::atomic<int>* wake : {&g_wakeWrite, &g_modalWakeWrite})
            if (const int fd = wake->load(); fd >= 0)
            {
                [[maybe_unused]] const ssize_t written = write(fd, "s", 1);
            }
        errno = saved;
        return;
    }
    // Not deferred: end as the signal's default action would.
    EndAsByDefault(signal);
    errno = saved;
}

void OnHarmlessSignal(int) {}

// Installs the handler for one signal unless the process was started with it ignored.
void Catch(int signal, Kind kind)
{
    struct sigaction current
    {
    };
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return;
    // Installed twice (tests), the first previous action is the one to keep.
    if ((current.sa_flags & SA_SIGINFO) == 0 || current.sa_sigaction != OnTerminationSignal)
        g_previous[signal] = current;
    g_caught[signal] = true;
    struct sigaction action
    {
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (kind == Kind::Harmless)
    {
        action.sa_handler = OnHarmlessSignal;
    }
    else
    {
        action.sa_flags |= SA_SIGINFO;
        action.sa_sigaction = OnTerminationSignal;
    }
    sigaction(signal, &action, nullptr);
}

} // namespace

bool OpenStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd)
    {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor: this one.
        const int opened = open("/dev/null", O_RDWR);
        if (opened < 0)
            return false;
        if (opened != fd)
        {
            close(opened);
            return false;
        }
    }
    return true;
}

bool EnsureDescriptorLimit(unsigned long needed, unsigned long& limit)
{
    rlimit current{};
    if (getrlimit(RLIMIT_NOFILE, &current) != 0)
        return true;
    limit = current.rlim_cur;
    if (current.rlim_cur == RLIM_INFINITY || current.rlim_cur >= needed)
        return true;
    if (current.rlim_max != RLIM_INFINITY && current.rlim_max < needed)
    {
        limit = current.rlim_max;
        return false;
    }
    rlimit raised{needed, current.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0)
        return false;
    limit = needed;
    return true;
}

void MakeStderrNonBlocking()
{
    struct stat info
    {
    };
    if (fstat(STDERR_FILENO, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)))
        return;
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || (flags & O_NONBLOCK) != 0)
        return;
    // A new open file of the same pipe or terminal: the flag is ours alone, not the shell's or the
    // reader's. A FIFO without a reader cannot be opened so (ENXIO) and keeps its descriptor.
    const int reopened = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (reopened < 0)
        return;
    struct stat again
    {
    };
    if (fstat(reopened, &again) == 0 && again.st_dev == info.st_dev && again.st_ino == info.st_ino)
    {
        std::fflush(stderr);
        dup2(reopened, STDERR_FILENO);
    }
    close(reopened);
}

void InstallTerminationHandlers()
{
    for (auto [read, write] :
         {std::pair{&g_wakeRead, &g_wakeWrite}, std::pair{&g_modalWakeRead, &g_modalWakeWrite}})
    {
        int fds[2];
        if (read->load() < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0)
        {
            read->store(fds[0]);
            write->store(fds[1]);
        }
    }
    for (const SignalEntry& entry : SignalTable)
        Catch(entry.signal, entry.kind);
    // SIGRTMIN leaves out the ones the thread library keeps for itself.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        Catch(signal, Kind::Ending);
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

int PeekTerminationSignal()
{
    return g_recorded.load();
}

int GetModalWakeDescriptor()
{
    return g_modalWakeRead.load();
}

void DrainModalWakeDescriptor()
{
    const int fd = g_modalWakeRead.load();
    char bytes[64];
    while (fd >= 0 && (read(fd, bytes, sizeof bytes) > 0 || errno == EINTR))
    {
    }
}

bool SignalMayEndModalWait()
{
    try
    {
        return g_modalWaitCheck && g_modalWaitCheck();
    }
    catch (...)
    {
        // Unanswered: the signal waits for the dialog, which never cuts work short.
        return false;
    }
}

ModalWaitSignalCheck::ModalWaitSignalCheck(std::function<bool()> mayEnd)
    : m_previous(std::move(g_modalWaitCheck))
{
    g_modalWaitCheck = std::move(mayEnd);
}

ModalWaitSignalCheck::~ModalWaitSignalCheck()
{
    g_modalWaitCheck = std::move(m_previous);
}

void SetEndingCleanup(void (*cleanup)())
{
    for (std::atomic<void (*)()>& slot : g_endingCleanup)
    {
        void (*expected)() = nullptr;
        if (slot.load() == cleanup || slot.compare_exchange_strong(expected, cleanup))
            return;
    }
}

void RunEndingCleanup()
{
    for (std::atomic<void (*)()>& slot : g_endingCleanup)
        if (void (*cleanup)() = slot.load())
            cleanup();
}

void RestoreSignalActionsInChild()
{
    // The child's own copies: nothing it records reaches this process's loop.
    g_deferrals.store(0);
    g_wakeWrite.store(-1);
    g_modalWakeWrite.store(-1);
    for (int signal = 1; signal < _NSIG; ++signal)
        if (g_caught[signal])
            sigaction(signal, &g_previous[signal], nullptr);
}

} // namespace VX::Platform
