// Starts the programs a benchmark measures from a small helper process, so that a child's peak
// memory (wait4's ru_maxrss) is its own. The kernel starts a process's high-water mark from that of
// the process that called exec, and posix_spawn calls it in the parent's memory: a child spawned
// straight from a benchmark that has grown (transcripts read, an X server started, its own code
// touched) reports at least the benchmark's peak. The helper is forked first thing in main, while the
// benchmark is small, and forks each child from there; PeakOfNothing() tells what is left of the
// helper's own in a child's figure.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace BenchSupport
{

inline int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class ChildSpawner
{
public:
    struct Result
    {
        bool started = false;
        int status = -1;     // as from waitpid
        int64_t startNs = 0; // CLOCK_MONOTONIC just before the fork
        int64_t endNs = 0;   // and once the child was reaped
        long peakKb = 0;     // the child's own resident high-water mark
        int error = 0;       // errno of a start that failed
        double Ms() const { return double(endNs - startNs) / 1e6; }
    };

    // Forks the helper: construct it before the benchmark reads or starts anything large.
    ChildSpawner()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(fds[0]);
            Serve(fds[1]);
            _exit(0);
        }
        close(fds[1]);
        if (pid < 0)
        {
            close(fds[0]);
            return;
        }
        m_helper = pid;
        m_socket = fds[0];
    }
    ~ChildSpawner()
    {
        if (m_socket >= 0)
            close(m_socket);
        if (m_helper > 0)
            waitpid(m_helper, nullptr, 0);
    }
    ChildSpawner(const ChildSpawner&) = delete;
    ChildSpawner& operator=(const ChildSpawner&) = delete;

    bool Ready() const { return m_socket >= 0; }

    // Starts argv[0] with exactly the environment given, its stdout on outputFd when that is not -1
    // (the caller closes its own copy and reads it to the end before Finish).
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outputFd = -1)
    {
        std::string payload;
        const auto add = [&](const std::vector<std::string>& list)
        {
            const uint32_t count = uint32_t(list.size());
            payload.append(reinterpret_cast<const char*>(&count), sizeof(count));
            for (const std::string& s : list)
                payload.append(s.c_str(), s.size() + 1);
        };
        add(argv);
        add(env);
        const uint64_t size = payload.size();
        iovec part{const_cast<uint64_t*>(&size), sizeof(size)};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (outputFd >= 0)
        {
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &outputFd, sizeof(int));
        }
        m_pid = -1;
        int32_t pid = -1;
        if (sendmsg(m_socket, &message, MSG_NOSIGNAL) != ssize_t(sizeof(size)) ||
            !WriteAll(m_socket, payload.data(), payload.size()) || !ReadAll(m_socket, &pid, sizeof(pid)))
            return false;
        m_pid = pid;
        return true;
    }

    // The process id of the child of the last Start (-1 when the fork failed), for a look at it
    // from outside while it runs; once Finish has returned it names nothing.
    pid_t Pid() const { return m_pid; }

    // Waits for the child of the last Start.
    Result Finish()
    {
        Result result;
        if (!ReadAll(m_socket, &result, sizeof(result)))
            result.error = EPIPE;
        return result;
    }

    Result Run(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    {
        if (!Start(argv, env))
        {
            Result failed;
            failed.error = EPIPE;
            return failed;
        }
        return Finish();
    }

    // The peak a child that does nothing (/bin/true) reports when started this way, in KiB: the
    // least any figure can be.
    long PeakOfNothing()
    {
        const Result r = Run({"/bin/true"}, {});
        return r.started ? r.peakKb : -1;
    }

private:
    // The whole buffer through read or write, across interruptions; false at an error or an end.
    template <class Buffer, class Call> static bool TransferAll(int fd, Buffer* data, size_t size, Call call)
    {
        auto* at = reinterpret_cast<std::conditional_t<std::is_const_v<Buffer>, const char, char>*>(data);
        while (size > 0)
        {
            const ssize_t n = call(fd, at, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
            size -= size_t(n);
        }
        return true;
    }
    static bool WriteAll(int fd, const void* data, size_t size)
    {
        return TransferAll(fd, data, size, ::write);
    }
    static bool ReadAll(int fd, void* data, size_t size) { return TransferAll(fd, data, size, ::read); }

    // The helper: one request at a time until the benchmark closes its end.
    static void Serve(int socket)
    {
        for (;;)
        {
            uint64_t size = 0;
            iovec part{&size, sizeof(size)};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            ssize_t got;
            while ((got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR)
            {
            }
            if (got <= 0)
                return;
            if (size_t(got) < sizeof(size) &&
                !ReadAll(socket, reinterpret_cast<char*>(&size) + got, sizeof(size) - size_t(got)))
                return;
            int outputFd = -1;
            if (cmsghdr* header = CMSG_FIRSTHDR(&message);
                header && header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
                std::memcpy(&outputFd, CMSG_DATA(header), sizeof(int));
            std::string payload(size, '\0');
            if (!ReadAll(socket, payload.data(), payload.size()))
                return;
            size_t at = 0;
            const auto take = [&]()
            {
                std::vector<char*> list;
                uint32_t count = 0;
                std::memcpy(&count, payload.data() + at, sizeof(count));
                at += sizeof(count);
                for (uint32_t i = 0; i < count; ++i)
                {
                    list.push_back(payload.data() + at);
                    at += std::strlen(payload.data() + at) + 1;
                }
                list.push_back(nullptr);
                return list;
            };
            std::vector<char*> argv = take();
            std::vector<char*> envp = take();

            Result result;
            result.startNs = MonotonicNs();
            const pid_t pid = fork();
            if (pid == 0)
            {
                if (outputFd >= 0)
                    dup2(outputFd, 1);
                execve(argv[0], argv.data(), envp.data());
                _exit(127);
            }
            const int forkError = errno;
            if (outputFd >= 0)
                close(outputFd);
            // The child's id at once, the result once it has ended.
            const int32_t sent = pid;
            if (!WriteAll(socket, &sent, sizeof(sent)))
                return;
            if (pid < 0)
                result.error = forkError;
            else
            {
                rusage usage{};
                while (wait4(pid, &result.status, 0, &usage) < 0 && errno == EINTR)
                {
                }
                result.endNs = MonotonicNs();
                result.started = true;
                result.peakKb = usage.ru_maxrss;
            }
            if (!WriteAll(socket, &result, sizeof(result)))
                return;
        }
    }

    pid_t m_helper = -1;
    pid_t m_pid = -1;
    int m_socket = -1;
};

} // namespace BenchSupport
