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

std::string FindTrustedProgram(const std::string& name, const char* searchPath, std::string* skipped)
{
    if (name.empty() || name.find('/') != std::string::npos || searchPath == nullptr)
        return {};
    const std::string list(searchPath);
    const auto skip = [skipped](const std::string& entry, const std::string& why)
    {
        if (skipped)
            *skipped += "\"" + entry + "\": " + why + "\n";
    };
    for (std::size_t start = 0; start <= list.size();)
    {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry means wherever the launcher happens to run.
        if (entry.empty() || entry[0] != '/')
        {
            skip(entry, "not an absolute folder");
            continue;
        }
        CFileDescriptor folder;
        std::string resolved;
        SFolderRefusal refusal;
        const int error = OpenCheckedFolder(entry, false, folder, resolved, refusal);
        if (error == EPERM)
        {
            skip(entry, refusal.folder + ": " + refusal.why);
            continue;
        }
        if (error != 0)
            continue;
        // Others may not add a program to the entry itself, sticky or not.
        struct stat st;
        if (::fstat(folder.Get(), &st) != 0)
            continue;
        if (const std::string why = FolderRefusal(st, false); !why.empty())
        {
            skip(entry, why);
            continue;
        }
        if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
        {
            // A link in a trusted folder was put there by this user or root: follow it once, and
            // the file it reaches must be as trusted as one found directly.
            CFileDescriptor file(::openat(folder.Get(), name.c_str(), O_PATH | O_CLOEXEC));
            if (!file.IsValid() || ::fstat(file.Get(), &st) != 0)
                continue;
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(folder.Get(), name.c_str(), target, sizeof target - 1);
            if (length <= 0)
                continue;
            target[length] = '\0';
            const std::string linked = target[0] == '/' ? std::string(target) : resolved + "/" + target;
            const std::size_t slash = linked.rfind('/');
            CFileDescriptor linkedFolder;
            std::string linkedResolved;
            SFolderRefusal linkedRefusal;
            struct stat folderStat;
            if (OpenCheckedFolder(slash == 0 ? "/" : linked.substr(0, slash), false, linkedFolder,
                                  linkedResolved, linkedRefusal) != 0 ||
                ::fstat(linkedFolder.Get(), &folderStat) != 0 || !FolderRefusal(folderStat, false).empty())
            {
                skip(entry, name + " leads to a folder that others can write");
                continue;
            }
            resolved = linkedResolved;
            const std::string linkedName = linked.substr(slash + 1);
            if (::fstatat(linkedFolder.Get(), linkedName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
                (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
            {
                skip(entry, name + " may be changed by others or cannot run");
                continue;
            }
            return (resolved == "/" ? std::string() : resolved) + "/" + linkedName;
        }
        if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
            continue;
        if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        {
            skip(entry, name + " belongs to another user or others can write it");
            continue;
        }
        return (resolved == "/" ? std::string() : resolved) + "/" + name;
    }
    return {};
}

int RunAndWait(const std::string& program, const std::vector<std::string>& parameters)
{
    // A bare name is looked up only where no other user can have put a program of that name.
    std::string file = program;
    if (program.find('/') == std::string::npos)
    {
        std::string skipped;
        file = FindTrustedProgram(program, std::getenv("PATH"), &skipped);
        if (file.empty())
        {
            std::fprintf(stderr,
                         "%s was not found in a PATH folder that only this user or root can change\n%s",
                         program.c_str(), skipped.c_str());
            return ENOENT;
        }
    }
    std::vector<char*> argv;
    argv.reserve(parameters.size() + 2);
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
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}
