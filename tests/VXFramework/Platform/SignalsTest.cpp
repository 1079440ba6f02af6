#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "VXFramework/Platform/Signals.h"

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
    waitpid(pid, &status, 0);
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
