#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "VXFramework/Platform/Signals.h"
#include "Support/Processes.h"

using namespace VX;

namespace
{

// Runs the body in a child process (signal dispositions are the process's own) and gives its
// exit code, or 100 + the signal that ended it.
template <class Body> int InChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        // As a process starts, whatever the test runner's own dispositions are.
        std::signal(SIGPIPE, SIG_DFL);
        _exit(body());
    }
    int status = 0;
    if (!TestSupport::WaitForChild(pid, &status))
        return -1; // hung, and ended
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A write into a pipe whose reader is gone: 0 when it failed with EPIPE and the process lived on.
int WriteIntoClosedPipe()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 2;
    close(fds[0]);
    const ssize_t written = write(fds[1], "x", 1);
    return written < 0 && errno == EPIPE ? 0 : 3;
}

sighandler_t Disposition(int signal)
{
    struct sigaction current
    {
    };
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

} // namespace

// A reader that went away never ends the process, and the programs it starts get SIGPIPE's
// default back.
TEST(Signals, BrokenPipeFailsTheWriteInsteadOfEndingTheProcess)
{
    EXPECT_EQ(InChild([] { return WriteIntoClosedPipe(); }), 100 + SIGPIPE)
        << "the default, without handlers";
    EXPECT_EQ(InChild(
                  []
                  {
                      Platform::InstallTerminationHandlers();
                      if (WriteIntoClosedPipe() != 0)
                          return 1;
                      // exec resets a caught signal to its default: a started shell dies of it.
                      const int shell = system("kill -PIPE $$; exit 7");
                      return WIFSIGNALED(shell) && WTERMSIG(shell) == SIGPIPE ? 0 : 4;
                  }),
              0);
}

// A signal the process was started with ignored stays ignored.
TEST(Signals, InheritedIgnoredSignalsStayIgnored)
{
    EXPECT_EQ(InChild(
                  []
                  {
                      for (const int signal : {SIGINT, SIGHUP, SIGPIPE})
                          std::signal(signal, SIG_IGN);
                      Platform::InstallTerminationHandlers();
                      for (const int signal : {SIGINT, SIGHUP, SIGPIPE})
                          if (Disposition(signal) != SIG_IGN)
                              return signal;
                      return Disposition(SIGTERM) != SIG_IGN && Disposition(SIGTERM) != SIG_DFL ? 0 : 50;
                  }),
              0);
}

namespace
{

// A child that defers termination, says it is ready (one byte on ready), then waits for a signal
// to be recorded: its exit code is the recorded signal's number.
int DeferAndWaitForSignal(int ready)
{
    Platform::InstallTerminationHandlers();
    Platform::DeferTermination();
    if (write(ready, "r", 1) != 1)
        return 2;
    for (;;)
    {
        if (const int signal = Platform::TakeTerminationSignal(); signal != 0)
            return signal;
        // The wake pipe holds a byte for a signal recorded after the look above.
        pollfd wake{Platform::GetTerminationWakeDescriptor(), POLLIN, 0};
        poll(&wake, 1, -1);
        char drained[16];
        [[maybe_unused]] const ssize_t read = ::read(wake.fd, drained, sizeof drained);
    }
}

struct SentCase
{
    const char* name;
    int signal;
    bool queued; // sent with sigqueue rather than kill
};

} // namespace

// Every catchable signal whose default ends the process is only recorded while termination is
// deferred, when another process sends it: the fault signals too, by kill or sigqueue.
TEST(Signals, SignalsAnotherProcessSendsAreRecordedWhileDeferred)
{
    const SentCase cases[] = {
        {"SIGTERM", SIGTERM, false},     {"SIGPWR", SIGPWR, false},          {"SIGIO", SIGIO, false},
        {"SIGSTKFLT", SIGSTKFLT, false}, {"SIGSYS", SIGSYS, false},          {"SIGTRAP", SIGTRAP, false},
        {"SIGRTMIN", SIGRTMIN, false},   {"SIGRTMIN+3", SIGRTMIN + 3, true}, {"SIGRTMAX", SIGRTMAX, false},
        {"SIGSEGV", SIGSEGV, false},     {"SIGSEGV queued", SIGSEGV, true},  {"SIGBUS", SIGBUS, false},
        {"SIGFPE", SIGFPE, false},       {"SIGILL", SIGILL, false},          {"SIGABRT", SIGABRT, false},
        {"SIGXCPU", SIGXCPU, false},
    };
    for (const SentCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            close(fds[0]);
            _exit(DeferAndWaitForSignal(fds[1]));
        }
        close(fds[1]);
        char byte = 0;
        pollfd ready{fds[0], POLLIN, 0};
        const bool said = poll(&ready, 1, 30000) == 1 && read(fds[0], &byte, 1) == 1;
        close(fds[0]);
        if (!said)
            TestSupport::EndProcessTree(pid);
        ASSERT_TRUE(said) << "the child never said it was ready";
        if (c.queued)
            sigqueue(pid, c.signal, sigval{7});
        else
            kill(pid, c.signal);
        int status = 0;
        ASSERT_TRUE(TestSupport::WaitForChild(pid, &status)) << "the signal was lost; the child was ended";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.signal);
    }
}

// A fault of the process itself, or its own abort, ends it even while termination is deferred.
TEST(Signals, OwnFaultsStillEndTheProcessWhileDeferred)
{
    struct Case
    {
        const char* name;
        int signal;
        int (*fault)();
    };
    const Case cases[] = {
        {"null write", SIGSEGV,
         []
         {
             volatile int* volatile nowhere = nullptr;
             *nowhere = 1;
             return 0;
         }},
        {"abort", SIGABRT,
         []
         {
             std::abort();
             return 0;
         }},
        {"raise", SIGBUS,
         []
         {
             raise(SIGBUS);
             return 0;
         }},
        {"illegal instruction", SIGILL,
         []
         {
             __builtin_trap();
             return 0;
         }},
#if defined(__x86_64__) || defined(__i386__)
        {"breakpoint", SIGTRAP,
         []
         {
             asm volatile("int3");
             return 0;
         }},
#endif
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int result = InChild(
            [&c]
            {
                // No core files from the faults on purpose.
                const rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
                Platform::InstallTerminationHandlers();
                Platform::DeferTermination();
                c.fault();
                // Still here: the fault was swallowed.
                return 0;
            });
#ifdef FW_SANITIZED_BUILD
        // A sanitizer may report the fault and exit instead.
        EXPECT_NE(result, 0);
#else
        EXPECT_EQ(result, 100 + c.signal);
#endif
    }
}

namespace
{

// Where the ending cleanup of a child says it ran.
int g_cleanupReport = -1;

void ReportCleanup()
{
    [[maybe_unused]] const ssize_t written = write(g_cleanupReport, "c", 1);
}

} // namespace

// What the process keeps only while it runs goes also when a signal or a fault ends it, which skips
// the exit handlers; a signal that is only recorded (termination deferred) ends nothing and leaves
// it.
TEST(Signals, TheEndingCleanupRunsWhenASignalOrAFaultEndsTheProcess)
{
    struct Case
    {
        const char* name;
        bool defer;
        int (*end)();
        int result; // the child's exit code, or 100 + the signal that ended it
        bool cleaned;
    };
    const Case cases[] = {
        {"SIGTERM", false,
         []
         {
             raise(SIGTERM);
             return 0;
         },
         100 + SIGTERM, true},
        {"SIGHUP", false,
         []
         {
             raise(SIGHUP);
             return 0;
         },
         100 + SIGHUP, true},
        {"a null write", false,
         []
         {
             volatile int* volatile nowhere = nullptr;
             *nowhere = 1;
             return 0;
         },
         100 + SIGSEGV, true},
        {"SIGTERM while deferred", true,
         []
         {
             raise(SIGTERM);
             return Platform::TakeTerminationSignal() == SIGTERM ? 0 : 1;
         },
         0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const int result = InChild(
            [&c, &fds]
            {
                close(fds[0]);
                g_cleanupReport = fds[1];
                const rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
                Platform::InstallTerminationHandlers();
                Platform::SetEndingCleanup(&ReportCleanup);
                if (c.defer)
                    Platform::DeferTermination();
                return c.end();
            });
        close(fds[1]);
        char byte = 0;
        const ssize_t got = read(fds[0], &byte, 1);
        close(fds[0]);
#ifdef FW_SANITIZED_BUILD
        // A sanitizer may report the fault and exit instead.
        if (c.result == 100 + SIGSEGV)
            continue;
#endif
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(got == 1, c.cleaned);
    }
}
