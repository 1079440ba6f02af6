#include "VXFramework/Platform/FileDialogProcess.h"

#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

FileDialogResult RunFileDialog(const FileDialogRequest& request, const std::function<void()>& pump,
                               const std::string& program)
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0)
    {
        ::close(fds[0]);
        std::fprintf(stderr, "the file dialog cannot be opened: %s: %s\n", file.c_str(),
                     std::strerror(spawned));
        return failed;
    }

    // Modal: what is typed or clicked on our windows meanwhile is dropped, never acted on later.
    const ModalDialogScope modal;
    std::string output;
    bool tooLong = false;
    char buffer[4096];
    while (true)
    {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 33);
        if (pump)
            pump();
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (output.size() + size_t(n) > MaxFileDialogOutput)
        {
            tooLong = true;
            ::kill(pid, SIGTERM);
            break;
        }
        output.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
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
