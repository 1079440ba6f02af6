#pragma once

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{

// An X server of the test's own (1024x768x24, its number chosen by the server), so that a test may
// end it or choose its fonts; ended with the object. It does not reset when its last client goes:
// a test's own look at the windows must not make it refuse the program's connection meanwhile.
class OwnXvfb
{
public:
    OwnXvfb() = default;
    OwnXvfb(const OwnXvfb&) = delete;
    OwnXvfb& operator=(const OwnXvfb&) = delete;
    ~OwnXvfb() { Kill(); }

    // Starts it with the further arguments given ("-dpi", "96"; "-fp", a font path); false when it
    // does not start.
    bool Start(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"Xvfb",        "-displayfd", "3",   "-screen", "0",
                                         "1024x768x24", "-nolisten",  "tcp", "-noreset"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(fds[1], 3);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        pollfd wait{fds[0], POLLIN, 0};
        while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        m_name = ":" + number;
        return true;
    }

    void Kill()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    const std::string& Name() const { return m_name; }

private:
    int m_pid = -1;
    std::string m_name;
};

} // namespace TestSupport
