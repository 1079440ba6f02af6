/*
 * Resolves the program to a file through TrustedProgramFile, starts it directly with posix_spawn
 * and the current environment, and blocks until it ends. How the program ended is folded into one
 * int.
 */
#include "Launcher/Common/RunAndWait.h"

#include "Launcher/Common/Folders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

int RunAndWait(const std::string& program, const std::vector<std::string>& parameters)
{
    // A bare name is looked up only where no other user can have put a program of that name.
    std::string why;
    const std::string file = TrustedProgramFile(program, why);
    if (file.empty())
    {
        std::fprintf(stderr, "%s", why.c_str());
        // ENOENT is returned for any refusal by the lookup.
        return ENOENT;
    }
    std::vector<char*> argv;
    argv.reserve(parameters.size() + 2);
    // argv[0] is the name as given, while the file that runs is the resolved path.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& p : parameters)
        argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int error = ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0)
    {
        std::fprintf(stderr, "posix_spawn failed (%d) for %s: %s\n", error, program.c_str(),
                     std::strerror(error));
        return error;
    }
    int status = 0;
    // Retried on EINTR, so a signal to the launcher does not abandon the wait for the child.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}
