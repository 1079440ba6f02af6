/*
 * Keeps one Xvfb for the whole test process in a function-local static State. The first Start
 * spawns it, reads the display number it reports on descriptor 3 and points DISPLAY at it; later
 * calls only repeat that first outcome. The accessors read the same state, and Run spawns helper
 * tools with a fixed locale in a process group of their own, waiting for them within a bound. The
 * server gets SIGTERM when the static is destroyed at exit.
 */
#include "Support/XvfbServer.h"

#include "Support/Processes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VX::Test
{

namespace
{

// The outcome of the one start attempt; tried stays true after a failure, so a failed start is not
// retried.
struct State
{
    bool tried = false;
    bool running = false;
    pid_t pid = -1;
    std::string error;
    std::string display;

    // Runs at static destruction; after SIGTERM, WaitForChild reaps the server, ending it with its
    // tree by force if it outlives 10 s.
    ~State()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            int status = 0;
            TestSupport::WaitForChild(pid, &status, 10000);
        }
    }
};

// Built on first use and destroyed at exit, which runs ~State.
State& Get()
{
    static State state;
    return state;
}

// posix_spawnp searches PATH for argv[0]; argv points into args, so args must outlive the call. -1
// when the spawn fails.
pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions,
            const posix_spawnattr_t* attributes = nullptr, char* const* env = environ)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], actions, attributes, argv.data(), env) != 0)
        return -1;
    return pid;
}

} // namespace

// Checks each colon-separated PATH entry (or /usr/bin:/bin when PATH is unset), skipping empty
// ones; for example, "/a::/b" tests /a/name and then /b/name.
bool XvfbServer::HasProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size())
    {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

bool XvfbServer::Start()
{
    State& s = Get();
    // A later call returns the first answer without spawning again.
    if (s.tried)
        return s.running;
    s.tried = true;
    if (!HasProgram("Xvfb"))
    {
        s.error = "Xvfb is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    int fds[2];
    if (::pipe(fds) != 0)
    {
        s.error = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // -displayfd 3 makes the server write to descriptor 3, so the write end is placed there in the
    // child; the parent then closes its own copy so that a read sees end of file if the server
    // dies.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // -noreset: the programs the tests start are its only clients, and a server that resets as the
    // last one leaves drops the next one connecting meanwhile ("cannot open display" on a busy machine).
    s.pid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-dpi", "96", "-nolisten", "tcp",
                   "-noreset"},
                  &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (s.pid <= 0)
    {
        ::close(fds[0]);
        s.error = "Xvfb could not be started";
        return false;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    // Reads one byte at a time until a newline, end of file or 20 s without data; for example,
    // "99\n" gives ":99".
    for (;;)
    {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            break;
        char c;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty())
    {
        s.error = "Xvfb did not report a display";
        return false;
    }
    // DISPLAY is set for this process and everything it spawns later; WAYLAND_DISPLAY is removed
    // so the tools use this server.
    s.display = ":" + number;
    ::setenv("DISPLAY", s.display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    s.running = true;
    return true;
}

const std::string& XvfbServer::GetError()
{
    return Get().error;
}

int XvfbServer::GetPid()
{
    const State& s = Get();
    // 0 when the start failed or was never tried.
    return s.running ? int(s.pid) : 0;
}

const std::string& XvfbServer::GetDisplayName()
{
    return Get().display;
}

int XvfbServer::Run(const std::vector<std::string>& argv)
{
    // The tools get a UTF-8 locale every Debian machine has, whatever the caller's (xdotool reads
    // the text it types in it), and a process group of their own, so that a hung one is ended
    // with what it started.
    std::vector<std::string> envText;
    // Drops any LC_ALL entry before appending LC_ALL=C.UTF-8, so exactly one reaches the tool.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0)
            envText.emplace_back(*entry);
    envText.emplace_back("LC_ALL=C.UTF-8");
    // These pointers point into envText, which must stay unchanged until the spawn.
    std::vector<char*> env;
    for (std::string& e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 makes the child's pid its group id, which the kill(-pid) calls in EndProcessTree
    // rely on.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    const pid_t pid = Spawn(argv, &actions, &attributes, env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pid <= 0)
        return -1;
    int status = 0;
    // -1 when the tool hung past ProcessEndBoundMs (it is then ended) or died by a signal;
    // otherwise its exit code.
    if (!TestSupport::WaitForChild(pid, &status))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace VX::Test
