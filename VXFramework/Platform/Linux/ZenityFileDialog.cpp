#include "VXFramework/Platform/FileDialogProcess.h"

#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace VX::Platform
{

namespace
{

bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
        if (extra < 0 || c == 0xC0 || c == 0xC1 || i + size_t(extra) > text.size() - 1)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            if ((static_cast<unsigned char>(text[i + size_t(k)]) & 0xC0) != 0x80)
                return false;
        }
        i += size_t(extra) + 1;
    }
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// Reads what the pipe holds now. False at its end (or a failed read); tooLong once the answer
// passes MaxFileDialogOutput.
bool ReadAvailable(int fd, std::string& output, bool& tooLong)
{
    char buffer[4096];
    while (true)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EAGAIN;
        if (n == 0)
            return false;
        if (output.size() + size_t(n) > MaxFileDialogOutput)
        {
            tooLong = true;
            return false;
        }
        output.append(buffer, size_t(n));
    }
}

// Whether the process has ended; it is left to be reaped.
bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Starts the program with stdin and stderr on /dev/null and stdout into output, in a process group
// of its own (so that it ends whole, with whatever it started) and set to be killed when this
// process ends, however it ends. -1 with error set when it could not be started.
pid_t StartDialogProgram(const std::string& file, char* const* argv, int output, int& error)
{
    // The exec's failure comes back through this pipe; its closing at the exec says it succeeded.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
    {
        error = errno;
        return -1;
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // No handler of ours runs in the child before the exec.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // Only async-signal-safe calls from here: the process has other threads.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        int failure = 0;
        if (::getppid() != parent)
            failure = ESRCH;
        else if (input < 0 || discard < 0)
            failure = EMFILE;
        else if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(discard, 2) < 0)
            failure = errno;
        if (failure == 0)
        {
            RestoreSignalActionsInChild();
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            // The process's environment, made sound at start (TrustedEnvironment.h): it names no
            // place another user could change.
            ::execve(file.c_str(), argv, environ);
            failure = errno;
        }
        [[maybe_unused]] const ssize_t written = ::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[1]);
    for (const int fd : {input, discard})
        if (fd >= 0)
            ::close(fd);
    if (pid < 0)
    {
        ::close(report[0]);
        return -1;
    }
    // Read until the exec (or its failure): by then the child has its group.
    int failure = 0;
    ssize_t n = 0;
    while ((n = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR)
    {
    }
    ::close(report[0]);
    if (n == 0)
        return pid;
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    error = n == sizeof failure ? failure : EIO;
    return -1;
}

// Wakes the event source's wait when the dialog needs a look: its output (or the output's end),
// the program's end, a recorded signal. It then parks until the loop has looked (Rearm), so a
// descriptor that stays readable wakes the loop once, not for ever.
class DialogWatch
{
public:
    DialogWatch(IEventSource& events, int pidfd, int output)
        : m_events(events), m_pidfd(pidfd), m_output(output)
    {
        if (::pipe2(m_control, O_CLOEXEC) != 0)
        {
            m_control[0] = m_control[1] = -1;
            return;
        }
        try
        {
            m_thread = std::thread([this] { Run(); });
        }
        catch (const std::exception&)
        {
            // Without the watch the loop looks every tick, as it did before.
        }
    }
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;
    ~DialogWatch()
    {
        if (m_thread.joinable())
        {
            Send('q');
            m_thread.join();
        }
        for (const int fd : m_control)
            if (fd >= 0)
                ::close(fd);
    }

    // False also once its poll has failed: the loop then looks every tick, as without a pidfd.
    bool IsRunning() const { return m_thread.joinable() && m_pollError.load() == 0; }
    // The error that stopped the watch's poll; 0 while it watches.
    int GetPollError() const { return m_pollError.load(); }

    // The loop has taken what was there; output is -1 once its end was read (a pipe at its end
    // stays readable).
    void Rearm(int output)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_output = output;
        }
        if (m_parked.exchange(false))
            Send('r');
    }

private:
    void Send(char command)
    {
        while (::write(m_control[1], &command, 1) < 0 && errno == EINTR)
        {
        }
    }

    void Run()
    {
        bool watching = true;
        while (true)
        {
            pollfd fds[4] = {{m_control[0], POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
            if (watching)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                fds[1].fd = m_pidfd;
                fds[2].fd = m_output;
                fds[3].fd = GetModalWakeDescriptor();
            }
            // Without a pidfd (an old kernel) the program's end is seen only by looking: every tick.
            const int timeout = watching && m_pidfd < 0 ? int(WindowTickMilliseconds) : -1;
            const int ready = ::poll(fds, 4, timeout);
            if (ready < 0)
            {
                if (errno == EINTR)
                    continue;
                // Asleep without a time-out the loop would wait for a window event: it is woken to
                // find the watch stopped and looks every tick from then on.
                m_pollError.store(errno != 0 ? errno : EIO);
                m_events.Wake();
                return;
            }
            if (fds[0].revents != 0)
            {
                char commands[16];
                const ssize_t n = ::read(m_control[0], commands, sizeof commands);
                for (ssize_t i = 0; i < n; ++i)
                {
                    if (commands[i] == 'q')
                        return;
                    watching = true;
                }
                if (ready == 1)
                    continue;
            }
            if (!watching)
                continue;
            // Parked first: the loop this wakes rearms it.
            watching = false;
            m_parked.store(true);
            m_events.Wake();
        }
    }

    IEventSource& m_events;
    const int m_pidfd;
    std::mutex m_mutex;
    int m_output;
    int m_control[2] = {-1, -1};
    std::atomic<bool> m_parked{false};
    std::atomic<int> m_pollError{0};
    std::thread m_thread;
};

} // namespace

std::string CaseInsensitiveGlob(const std::string& pattern)
{
    // Windows reads "*.*" as every file; names here need no dot.
    if (pattern == "*.*")
        return "*";
    std::string glob;
    for (const char c : pattern)
    {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u) && u < 0x80)
        {
            glob += '[';
            glob += char(std::tolower(u));
            glob += char(std::toupper(u));
            glob += ']';
        }
        else
            glob += c;
    }
    return glob;
}

std::vector<std::string> BuildFileDialogArguments(const FileDialogRequest& request)
{
    std::vector<std::string> args{"zenity", "--file-selection"};
    args.push_back("--title=" + request.title);
    if (!request.initialFolder.empty())
    {
        std::string folder = request.initialFolder;
        if (folder.back() != '/')
            folder += '/';
        args.push_back("--filename=" + folder);
    }
    if (request.multiple)
    {
        args.push_back("--multiple");
        // A new line: the one character a chosen name is least likely to hold.
        args.push_back("--separator=\n");
    }
    // The filter's strings end at the first empty one; they come in pairs of description and
    // patterns.
    const std::vector<std::string> strings =
        request.filter.empty() ? std::vector<std::string>{} : Split(request.filter, '|');
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
    {
        if (strings[i].empty() || strings[i + 1].empty())
            break;
        std::string filter = "--file-filter=" + strings[i] + " |";
        for (const std::string& pattern : Split(strings[i + 1], ';'))
        {
            if (!pattern.empty())
                filter += " " + CaseInsensitiveGlob(pattern);
        }
        args.push_back(filter);
    }
    if (request.ownerWindow)
    {
        args.push_back("--modal");
        args.push_back("--attach=" + std::to_string(request.ownerWindow));
    }
    return args;
}

FileDialogResult ParseFileDialogOutput(int exitStatus, const std::string& output)
{
    FileDialogResult result;
    if (exitStatus == 1)
    {
        result.status = FileDialogResult::Status::Cancelled;
        return result;
    }
    if (exitStatus != 0 || output.size() > MaxFileDialogOutput)
        return result;
    std::string text = output;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (text.empty())
        return result;
    for (std::string& path : Split(text, '\n'))
    {
        // Names that are not UTF-8 can't become the framework's text without changing.
        if (path.empty() || path[0] != '/' || !IsUtf8(path))
        {
            result.paths.clear();
            return result;
        }
        result.paths.push_back(std::move(path));
    }
    result.status = FileDialogResult::Status::Chosen;
    return result;
}

FileDialogResult RunFileDialog(const FileDialogRequest& request, IEventSource* events,
                               const std::string& program,
                               const std::function<void(const std::string&)>& debugLog)
{
    FileDialogResult failed;
    // A bare name is started only from a PATH folder no other user can write: whatever it answers
    // becomes the image that is flashed.
    std::string why;
    const std::string file = TrustedProgramFile(program, why);
    if (file.empty())
    {
        std::fprintf(stderr, "the file dialog cannot be opened: %s", why.c_str());
        return failed;
    }
    std::vector<std::string> args = BuildFileDialogArguments(request);
    args[0] = program;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return failed;
    // Our end only: what is there is taken without waiting once the program has ended.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    int error = 0;
    const pid_t pid = StartDialogProgram(file, argv.data(), fds[1], error);
    ::close(fds[1]);
    if (pid < 0)
    {
        ::close(fds[0]);
        std::fprintf(stderr, "the file dialog cannot be opened: %s: %s\n", file.c_str(),
                     std::strerror(error));
        return failed;
    }
    // Readable when the program ends, so the wait can sleep until then (close-on-exec already). Not
    // reaped yet, the pid names that program.
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));

    // Modal: what is typed or clicked on our windows meanwhile is dropped, never acted on later.
    const ModalDialogScope modal;
    DrainModalWakeDescriptor();
    std::string output;
    bool open = true;
    bool tooLong = false;
    bool endedForSignal = false;
    {
        // With a window system its wait is the one place the loop sleeps (its events keep the
        // windows painted); the watch wakes it for the dialog.
        std::optional<DialogWatch> watch;
        if (events)
            watch.emplace(*events, pidfd, fds[0]);
        bool watchStopSaid = false;
        while (true)
        {
            const bool sleeps = pidfd >= 0 && (!events || watch->IsRunning());
            if (events && !watchStopSaid && watch->GetPollError() != 0)
            {
                watchStopSaid = true;
                if (debugLog)
                    debugLog(std::string("file dialog: its watch stopped (poll: ") +
                             std::strerror(watch->GetPollError()) + "); the wait looks every " +
                             std::to_string(WindowTickMilliseconds) + " ms\n");
            }
            // A signal the program may end on now ends the dialog at once; the loop then acts on it.
            if (PeekTerminationSignal() != 0 && SignalMayEndModalWait())
            {
                endedForSignal = true;
                break;
            }
            if (open)
                open = ReadAvailable(fds[0], output, tooLong);
            if (tooLong)
                break;
            // The program's end, not the end of its output, ends the wait: a process it started may
            // hold the pipe open long after (or for ever, when the program was killed).
            if (HasEnded(pid))
            {
                if (open)
                    ReadAvailable(fds[0], output, tooLong);
                break;
            }
            // Asleep until something happens; a signal that waits for the work under way is looked at
            // again every tick, so that the dialog ends once the work does.
            const bool tick = !sleeps || PeekTerminationSignal() != 0;
            if (events)
            {
                if (watch->IsRunning())
                    watch->Rearm(open ? fds[0] : -1);
                events->Pump(tick ? WindowTickMilliseconds : WaitForever);
            }
            else
            {
                pollfd p[3] = {{pidfd, POLLIN, 0},
                               {open ? fds[0] : -1, POLLIN, 0},
                               {GetModalWakeDescriptor(), POLLIN, 0}};
                ::poll(p, 3, tick ? int(WindowTickMilliseconds) : -1);
            }
            DrainModalWakeDescriptor();
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
    ::close(fds[0]);
    // What is left of it ends now: all of it after a signal or an answer too long, else what it
    // started and left behind. Its group's id names nothing else while its leader is not reaped.
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (endedForSignal)
    {
        FileDialogResult dismissed;
        dismissed.status = FileDialogResult::Status::Cancelled;
        return dismissed;
    }
    if (tooLong || !WIFEXITED(status))
        return failed;

    FileDialogResult result = ParseFileDialogOutput(WEXITSTATUS(status), output);
    if (result.status != FileDialogResult::Status::Chosen)
        return result;
    for (std::string& path : result.paths)
    {
        if (!IsRegularFile(path) && !request.defaultExtension.empty() && !HasExtension(path) &&
            IsRegularFile(path + "." + request.defaultExtension))
            path += "." + request.defaultExtension;
        if (!IsRegularFile(path))
            return failed;
    }
    return result;
}

} // namespace VX::Platform
