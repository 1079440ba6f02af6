#include "VXFramework/Platform/MessageBox.h"

#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include <SDL.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace VX::Platform
{

namespace
{

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

std::string Utf8(const String& text)
{
    return std::string(text.ToUTF8().GetData());
}

int32_t DefaultAnswer(uint32_t style)
{
    switch (style & 0xF)
    {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

int32_t ToStderr(const String& text, const String& caption, uint32_t style)
{
    const std::string line = FormatMessageBoxText(text, caption);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return DefaultAnswer(style);
}

// SDL shows a box from a process it forks on the calling thread: a copy of this process that draws
// the box itself (X11), or zenity. Such a copy would inherit every descriptor, our locks among them
// (the single-instance lock and its socket, a controller's lock), and outlive us when a signal ends
// this process. While a box is shown, each child forked on the showing thread is made to end with
// this process, drops the descriptors this process keeps from the programs it starts, and says who
// it is, so that a signal the program may end on can end it.
struct BoxChildren
{
    std::atomic<bool> armed{false};
    // Set once the box is being ended: a child forked after that (SDL's next way to show the box)
    // ends at once.
    std::atomic<bool> ending{false};
    pthread_t thread{};
    // The showing thread's signal mask before the box: the child's.
    sigset_t mask{};
    pid_t parent = 0;
    // The children's end of the report socket: a datagram with the child's pid, and its pidfd when
    // the kernel gives one.
    int report = -1;
    // The children's environment: the process's own, with a PATH that leads only to a zenity no
    // other user can replace.
    char** environment = nullptr;
};
BoxChildren g_box;

// Every descriptor marked close-on-exec but a pipe is put on /dev/null (its number stays taken, so
// nothing the child opens later lands on a number something still uses): locked files, devices
// and sockets, the display connection of this process among them. An exec would close them anyway;
// a copy that draws the box itself opens its own display connection and answers through a pipe
// (which holds no lock). Async-signal-safe.
void DropDescriptorsKeptFromPrograms()
{
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    auto drop = [null](int fd)
    {
        const int flags = fcntl(fd, F_GETFD);
        struct stat info
        {
        };
        if (fd <= 2 || fd == null || flags < 0 || (flags & FD_CLOEXEC) == 0 || fstat(fd, &info) != 0 ||
            S_ISFIFO(info.st_mode))
            return;
        if (null < 0 || dup3(null, fd, O_CLOEXEC) < 0)
            close(fd);
    };
    const int folder = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        alignas(dirent64) char buffer[4096];
        ssize_t n = 0;
        while ((n = getdents64(folder, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < n;)
            {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                int fd = 0;
                const char* c = entry->d_name;
                for (; *c >= '0' && *c <= '9' && fd < (1 << 24); ++c)
                    fd = fd * 10 + (*c - '0');
                if (*c == '\0' && c != entry->d_name && fd != folder)
                    drop(fd);
            }
        close(folder);
    }
    else
    {
        // No /proc: every number up to the limit.
        rlimit limit{};
        const rlim_t last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                ? std::min<rlim_t>(limit.rlim_cur, 1 << 20)
                                : 1024;
        for (rlim_t fd = 3; fd < last; ++fd)
            drop(int(fd));
    }
    if (null >= 0)
        close(null);
}

// pthread_atfork's child handler: only async-signal-safe calls (the process has other threads).
void OnForkInChild()
{
    if (!g_box.armed.load() || !pthread_equal(pthread_self(), g_box.thread))
        return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Ended before the line above took effect, or being ended: nothing to show it for.
    if (getppid() != g_box.parent || g_box.ending.load())
        _exit(127);
    RestoreSignalActionsInChild();
    sigprocmask(SIG_SETMASK, &g_box.mask, nullptr);
    // Where SDL cannot draw the box itself it runs zenity through a PATH search.
    if (g_box.environment)
        environ = g_box.environment;
    if (g_box.report >= 0)
    {
        pid_t self = getpid();
        const int pidfd = int(syscall(SYS_pidfd_open, self, 0));
        iovec data{&self, sizeof self};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        if (pidfd >= 0)
        {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &pidfd, sizeof pidfd);
        }
        sendmsg(g_box.report, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (pidfd >= 0)
            close(pidfd);
        close(g_box.report);
    }
    DropDescriptorsKeptFromPrograms();
}

// For the time a box is shown: arms OnForkInChild for this thread, and watches from a thread of
// its own. The termination signals are blocked on the showing thread meanwhile, so that their
// handler runs on the watch's thread (or another), never inside SDL's wait for the box; when a
// signal may end the program, the watch then ends the box's processes and SDL's wait returns.
class BoxWatch
{
public:
    explicit BoxWatch(bool endsOnSignal) : m_endsOnSignal(endsOnSignal)
    {
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, &OnForkInChild); });
        if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, m_report) != 0)
            m_report[0] = m_report[1] = -1;
        if (m_report[0] >= 0 && pipe2(m_stop, O_CLOEXEC) == 0)
        {
            try
            {
                m_thread = std::thread([this] { Run(); });
            }
            catch (const std::exception&)
            {
                // Without the watch a signal is handled on this thread, and one the program may end
                // on waits for the box, as before.
            }
        }
        sigset_t endings;
        sigfillset(&endings);
        // A fault of this thread's own must still reach it.
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
            sigdelset(&endings, fault);
        pthread_sigmask(m_thread.joinable() ? SIG_BLOCK : SIG_SETMASK,
                        m_thread.joinable() ? &endings : nullptr, &m_mask);
        g_box.thread = pthread_self();
        g_box.mask = m_mask;
        g_box.parent = getpid();
        g_box.report = m_report[1];
        g_box.ending.store(false);
        g_box.armed.store(true);
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;
    ~BoxWatch()
    {
        g_box.armed.store(false);
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
        if (m_thread.joinable())
        {
            while (write(m_stop[1], "q", 1) < 0 && errno == EINTR)
            {
            }
            m_thread.join();
        }
        g_box.report = -1;
        for (const int fd : {m_report[0], m_report[1], m_stop[0], m_stop[1]})
            if (fd >= 0)
                close(fd);
    }

    bool EndedForSignal() const { return m_ended.load(); }

private:
    struct Child
    {
        pid_t pid;
        int pidfd; // -1: none (a kernel without pidfds)
    };

    void Run()
    {
        std::vector<Child> children;
        children.reserve(8);
        DrainModalWakeDescriptor();
        while (true)
        {
            if (m_endsOnSignal && !m_ended.load() && PeekTerminationSignal() != 0)
            {
                g_box.ending.store(true);
                m_ended.store(true);
                for (const Child& child : children)
                    End(child);
            }
            pollfd fds[3] = {
                {m_report[0], POLLIN, 0}, {m_stop[0], POLLIN, 0}, {GetModalWakeDescriptor(), POLLIN, 0}};
            if (poll(fds, 3, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents != 0)
                break;
            if (fds[2].revents != 0)
                DrainModalWakeDescriptor();
            if (fds[0].revents != 0)
                while (const std::optional<Child> child = Receive())
                {
                    if (m_ended.load())
                        End(*child);
                    children.push_back(*child);
                }
        }
        for (const Child& child : children)
            if (child.pidfd >= 0)
                close(child.pidfd);
    }

    std::optional<Child> Receive()
    {
        pid_t pid = 0;
        iovec data{&pid, sizeof pid};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n = 0;
        while ((n = recvmsg(m_report[0], &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR)
        {
        }
        if (n != sizeof pid)
            return std::nullopt;
        int pidfd = -1;
        if (const cmsghdr* header = CMSG_FIRSTHDR(&message);
            header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(&pidfd, CMSG_DATA(header), sizeof pidfd);
        return Child{pid, pidfd};
    }

    static void End(const Child& child)
    {
        // A pidfd names that process only, even once SDL has reaped it.
        if (child.pidfd >= 0)
            syscall(SYS_pidfd_send_signal, child.pidfd, SIGKILL, nullptr, 0);
        else
            kill(child.pid, SIGKILL);
    }

    const bool m_endsOnSignal;
    int m_report[2] = {-1, -1};
    int m_stop[2] = {-1, -1};
    sigset_t m_mask{};
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};

// The process's environment for the box's children (made sound at start, TrustedEnvironment.h),
// with a PATH of folders no other user can write, where the first zenity found is one no other
// user can replace.
class BoxEnvironment
{
public:
    BoxEnvironment()
    {
        m_entries.push_back("PATH=" + TrustedSearchPath("zenity", std::getenv("PATH")));
        for (char** entry = environ; entry && *entry; ++entry)
            if (std::strncmp(*entry, "PATH=", 5) != 0)
                m_entries.emplace_back(*entry);
        for (std::string& entry : m_entries)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }

    char** Get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

} // namespace

bool HasDisplay()
{
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

std::string FormatMessageBoxText(const String& text, const String& caption)
{
    std::string line = Utf8(caption);
    if (!line.empty())
        line += ": ";
    line += Utf8(text);
    line += '\n';
    return line;
}

int32_t ShowMessageBox(const String& text, const String& caption, uint32_t style, void* owner)
{
    if (!HasDisplay())
        return ToStderr(text, caption, style);

    const std::string textUtf8 = Utf8(text);
    const std::string captionUtf8 = Utf8(caption);

    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (style & 0xF0)
    {
    case MB_ICONERROR:
        flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONWARNING:
        flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        break;
    }

    std::vector<SDL_MessageBoxButtonData> buttons;
    const Uint32 enter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const Uint32 escape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    switch (style & 0xF)
    {
    case MB_OKCANCEL:
        buttons = {{enter, IDOK, "OK"}, {escape, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{enter, IDYES, "Yes"}, {escape, IDNO, "No"}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{enter, IDYES, "Yes"}, {0, IDNO, "No"}, {escape, IDCANCEL, "Cancel"}};
        break;
    default:
        buttons = {{enter | escape, IDOK, "OK"}};
        break;
    }

    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = static_cast<SDL_Window*>(owner);
    data.title = captionUtf8.c_str();
    data.message = textUtf8.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    // Closing the box without a button counts as its escape answer; so does a box a signal ended.
    const int32_t dismissed = buttons.size() == 1 ? IDOK : IDCANCEL;
    // A signal the program may end on now, taken before the box: no box.
    const bool endsOnSignal = SignalMayEndModalWait();
    if (endsOnSignal && PeekTerminationSignal() != 0)
        return dismissed;
    int answer = 0;
    int shown = 0;
    BoxEnvironment environment;
    g_box.environment = environment.Get();
    {
        // Input meant for our windows while the box is up is dropped when it closes.
        const ModalDialogScope modal;
        const BoxWatch watch(endsOnSignal);
        shown = SDL_ShowMessageBox(&data, &answer);
        g_box.environment = nullptr;
        if (watch.EndedForSignal())
            return dismissed;
    }
    if (shown != 0)
        return ToStderr(text, caption, style);
    if (answer < 0)
        return dismissed;
    return answer;
}

} // namespace VX::Platform
