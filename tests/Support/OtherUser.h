// Running a built program as a second local user, for tests of what one user can do to another's
// files. Only root can switch users, and the build folder may sit where that user cannot enter (a
// clone in root's 0700 home), so the program and what it loads are first copied into a folder of the
// user's own. A step that fails on the way (becoming the user, reaching or starting the program) is
// told apart from the program's own answer, so that a test skips with the reason instead of taking
// an exit status of 126 or 127 for what the program said.
#pragma once

#include "Support/ExecStrings.h"
#include "Support/Processes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{

class OtherUser
{
public:
    // How a program run as the user ended.
    struct Outcome
    {
        bool ran = false;    // the program was started: exitStatus and signal are its own
        int exitStatus = -1; // -1 when it ended by a signal
        int signal = 0;
        std::string whyNot; // when it was not started: the step that failed and why
    };

    // The user and group ids need no entry in the password files.
    explicit OtherUser(uid_t uid, gid_t gid) : m_uid(uid), m_gid(gid) {}
    ~OtherUser()
    {
        if (!m_folder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }

    // Why programs cannot be run as the user here; empty when they can.
    static std::string Unavailable()
    {
        if (geteuid() != 0)
            return "needs root to run a program as a second local user";
        return {};
    }

    // Copies the program, with every shared library beside it (a program may load libraries from
    // its own folder), into the user's folder. The path of the copy; empty when it cannot be made
    // (Problem() says why).
    std::string AddProgram(const std::string& program)
    {
        const std::string copy = Add(program);
        if (copy.empty())
            return {};
        std::error_code error;
        const std::filesystem::path beside = std::filesystem::path(program).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(beside, error))
            if (entry.is_regular_file() && entry.path().extension() == ".so" &&
                Add(entry.path().string()).empty())
                return {};
        if (error)
            return Fail("cannot list " + beside.string() + ": " + error.message());
        return copy;
    }

    // Copies one file (a library the program is pointed at, say) into the user's folder, executable
    // by the user. The path of the copy; empty when it cannot be made (Problem() says why).
    std::string Add(const std::string& file)
    {
        if (!MakeFolder())
            return {};
        const std::string copy = m_folder + "/" + std::filesystem::path(file).filename().string();
        std::error_code error;
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return Fail("cannot copy " + file + ": " + error.message());
        if (chmod(copy.c_str(), 0755) != 0)
            return Fail("cannot make " + copy + " executable: " + std::strerror(errno));
        return copy;
    }

    // The environment with the sanitizers' suppressions files (suppressions= in their options)
    // copied into the user's folder: the user may not reach the ones given (a clone in a folder only
    // root can enter), and a sanitizer that cannot read its file ends the program.
    std::map<std::string, std::string> WithSuppressionsOfItsOwn(std::map<std::string, std::string> env)
    {
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        {
            const auto found = env.find(name);
            if (found == env.end())
                continue;
            std::string& options = found->second;
            const std::string key = "suppressions=";
            for (size_t at = options.find(key); at != std::string::npos; at = options.find(key, at + 1))
            {
                if (at != 0 && options[at - 1] != ':')
                    continue;
                const size_t from = at + key.size();
                const size_t end = std::min(options.find(':', from), options.size());
                const std::string copy = Add(options.substr(from, end - from));
                if (!copy.empty())
                    options.replace(from, end - from, copy);
            }
        }
        return env;
    }

    // Why the last copy failed.
    const std::string& Problem() const { return m_problem; }
    // The user's folder (empty before the first copy).
    const std::string& Folder() const { return m_folder; }

    // Starts argv[0] as the user with exactly the environment given, its output (stdout and stderr)
    // into outputFile when one is named (opened before the switch, so any folder will do). The
    // process id, or -1 when nothing was started; Wait tells why a started child ran nothing.
    int Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& outputFile = {})
    {
        const ExecStrings envp(ExecStrings::Environment(WithSuppressionsOfItsOwn(env)));
        const ExecStrings argp(argv);
        if (argp.Count() < 1)
            return -1;

        // The child writes the failed step here; a successful exec closes it with nothing written.
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return -1;
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(report[0]);
            // Only async-signal-safe calls from here on: the parent may have other threads.
            const auto fail = [&](const char* step)
            {
                const int error = errno;
                [[maybe_unused]] ssize_t written = write(report[1], &error, sizeof(error));
                written = write(report[1], step, std::strlen(step));
                _exit(127);
            };
            if (!outputFile.empty())
            {
                const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
                    fail("cannot open the output file");
            }
            // Root's supplementary groups would let the program into root's group's files.
            if (setgroups(0, nullptr) != 0)
                fail("cannot drop the supplementary groups");
            if (setgid(m_gid) != 0)
                fail("cannot become the group");
            if (setuid(m_uid) != 0)
                fail("cannot become the user");
            if (getuid() != m_uid || geteuid() != m_uid)
            {
                errno = EPERM;
                fail("still not the user");
            }
            execve(argp.Get()[0], argp.Get(), envp.Get());
            fail("cannot start the program");
        }
        close(report[1]);
        if (pid < 0)
        {
            close(report[0]);
            return -1;
        }
        std::string whyNot;
        char buffer[256];
        for (ssize_t n; (n = read(report[0], buffer, sizeof(buffer))) != 0;)
        {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            whyNot.append(buffer, size_t(n));
        }
        close(report[0]);
        if (whyNot.size() >= sizeof(int))
        {
            int error = 0;
            std::memcpy(&error, whyNot.data(), sizeof(error));
            m_notStarted[pid] = "as uid " + std::to_string(m_uid) + ", " + argv[0] + ": " +
                                whyNot.substr(sizeof(error)) + ": " + std::strerror(error);
        }
        else if (!whyNot.empty())
            m_notStarted[pid] = "as uid " + std::to_string(m_uid) + ", " + argv[0] + ": a garbled report";
        return pid;
    }

    // Waits for a child of Start.
    Outcome Wait(int pid)
    {
        Outcome outcome;
        int status = 0;
        // A program that hangs is ended with what it started.
        const pid_t waited = WaitForChild(pid, &status) ? pid : -1;
        const auto notStarted = m_notStarted.find(pid);
        if (notStarted != m_notStarted.end())
        {
            outcome.whyNot = notStarted->second;
            m_notStarted.erase(notStarted);
            return outcome;
        }
        if (waited != pid)
        {
            // It ran, and hung: it counts as ended by the kill, which fails whatever test waited.
            outcome.ran = true;
            outcome.signal = SIGKILL;
            outcome.whyNot = "process " + std::to_string(pid) + " had not ended after " +
                             std::to_string(ProcessEndBoundMs / 1000) + " s; it was ended";
            return outcome;
        }
        outcome.ran = true;
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return outcome;
    }

    Outcome Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                const std::string& outputFile = {})
    {
        const int pid = Start(argv, env, outputFile);
        if (pid < 0)
        {
            Outcome outcome;
            outcome.whyNot = "cannot start a process: " + std::string(std::strerror(errno));
            return outcome;
        }
        return Wait(pid);
    }

private:
    std::string Fail(const std::string& problem)
    {
        m_problem = problem;
        return {};
    }

    // A folder of the user's own (mode 0700) in the first temporary folder the user can enter.
    bool MakeFolder()
    {
        if (!m_folder.empty())
            return true;
        std::vector<std::string> candidates;
        std::error_code error;
        const std::string temp = std::filesystem::temp_directory_path(error).string();
        if (!error)
            candidates.push_back(temp);
        for (const char* fallback : {"/tmp", "/var/tmp", "/dev/shm"})
            if (temp != fallback)
                candidates.emplace_back(fallback);
        std::string tried;
        for (const std::string& parent : candidates)
        {
            std::string pattern = parent + "/other-user-XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr)
            {
                tried += " " + parent + " (" + std::strerror(errno) + ")";
                continue;
            }
            if (chown(pattern.c_str(), m_uid, m_gid) == 0 && chmod(pattern.c_str(), 0700) == 0 &&
                CanEnter(pattern))
            {
                m_folder = pattern;
                return true;
            }
            tried += " " + parent + " (not reachable)";
            std::filesystem::remove_all(pattern, error);
        }
        m_problem = "no temporary folder uid " + std::to_string(m_uid) + " can enter; tried" + tried;
        return false;
    }

    // Whether the user can enter the folder: every folder above it must let the user through.
    bool CanEnter(const std::string& folder) const
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            if (setgroups(0, nullptr) != 0 || setgid(m_gid) != 0 || setuid(m_uid) != 0)
                _exit(2);
            _exit(access(folder.c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : 1);
        }
        if (pid < 0)
            return false;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    uid_t m_uid;
    gid_t m_gid;
    std::string m_folder;
    std::string m_problem;
    std::map<int, std::string> m_notStarted;
};

} // namespace TestSupport
