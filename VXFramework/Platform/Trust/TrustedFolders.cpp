#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include "VXFramework/Platform/Trust/TrustedEnvironment.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}
} // namespace

std::string FolderRefusal(const struct stat& st, bool allowSticky)
{
    std::string refusal;
    const uid_t user = ::geteuid();
    if (st.st_uid != user && st.st_uid != 0)
        refusal = "it belongs to uid " + std::to_string(st.st_uid) + ", not to this user (uid " +
                  std::to_string(user) + ") or root";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(allowSticky && (st.st_mode & S_ISVTX) != 0))
    {
        if (!refusal.empty())
            refusal += ", and ";
        refusal += "its mode " + ModeText(st.st_mode) + " lets others write to it";
        if (allowSticky)
            refusal += " and it is not sticky";
    }
    return refusal;
}

int OpenCheckedFolder(const std::string& path, bool create, CFileDescriptor& folder, std::string& resolved,
                      SFolderRefusal& refusal, mode_t createMode)
{
    if (path.empty())
        return ENOENT;
    std::deque<std::string> rest;
    auto pushFront = [&rest](const std::string& text)
    {
        std::vector<std::string> parts;
        for (std::size_t start = 0; start <= text.size();)
        {
            std::size_t end = text.find('/', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                parts.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        rest.insert(rest.begin(), parts.begin(), parts.end());
    };
    if (path[0] != '/')
    {
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd == nullptr)
            return errno;
        pushFront(path);
        pushFront(cwd);
        std::free(cwd);
    }
    else
    {
        pushFront(path);
    }

    // The folders from / down to the one reached, each open; ".." goes back up this chain.
    std::vector<CFileDescriptor> chain;
    std::vector<std::string> names{"/"};
    auto pathOf = [&names](std::size_t count)
    {
        std::string text;
        for (std::size_t i = 1; i < count; ++i)
            text += "/" + names[i];
        return text.empty() ? std::string("/") : text;
    };
    auto check = [&](int fd, bool last)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return errno;
        std::string why = FolderRefusal(st, true);
        if (why.empty())
            return 0;
        refusal.folder = pathOf(names.size());
        refusal.why = why;
        refusal.isTarget = last;
        return EPERM;
    };

    chain.emplace_back(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!chain.back().IsValid())
        return errno;
    if (int error = check(chain.back().Get(), rest.empty()); error != 0)
        return error;
    int links = 0;
    while (!rest.empty())
    {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..")
        {
            if (chain.size() > 1)
            {
                chain.pop_back();
                names.pop_back();
            }
            continue;
        }
        const int parent = chain.back().Get();
        CFileDescriptor fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.IsValid() && errno == ENOENT && create)
        {
            if (::mkdirat(parent, name.c_str(), createMode) != 0 && errno != EEXIST)
                return errno;
            fd.Reset(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!fd.IsValid())
        {
            int error = errno;
            struct stat st;
            if ((error != ENOTDIR && error != ELOOP) ||
                ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
                return error;
            if (st.st_uid != ::geteuid() && st.st_uid != 0)
            {
                refusal.folder = (names.size() > 1 ? pathOf(names.size()) : std::string()) + "/" + name;
                refusal.why = "it is a link of uid " + std::to_string(st.st_uid) +
                              ", not of this user (uid " + std::to_string(::geteuid()) + ") or root";
                refusal.isTarget = rest.empty();
                return EPERM;
            }
            // A link is read once, here; what is handed on later is the path it led to.
            if (++links > 40)
                return ELOOP;
            std::string target(PATH_MAX, '\0');
            ssize_t length = ::readlinkat(parent, name.c_str(), target.data(), target.size());
            if (length < 0)
                return errno;
            target.resize(static_cast<std::size_t>(length));
            if (!target.empty() && target[0] == '/')
            {
                chain.resize(1);
                names.resize(1);
            }
            pushFront(target);
            continue;
        }
        names.push_back(name);
        if (int error = check(fd.Get(), rest.empty()); error != 0)
            return error;
        chain.push_back(std::move(fd));
    }
    resolved = pathOf(names.size());
    folder = std::move(chain.back());
    return 0;
}

int OpenStorageFolder(const std::string& path, bool create, mode_t createMode, CFileDescriptor& folder,
                      std::string& resolved, SFolderRefusal& refusal)
{
    CFileDescriptor opened;
    std::string openedPath;
    if (int error = OpenCheckedFolder(path, create, opened, openedPath, refusal, createMode); error != 0)
        return error;
    struct stat st;
    if (::fstat(opened.Get(), &st) != 0)
        return errno;
    if (std::string why = FolderRefusal(st, false); !why.empty())
    {
        refusal.folder = openedPath;
        refusal.why = std::move(why);
        refusal.isTarget = true;
        return EPERM;
    }
    folder = std::move(opened);
    resolved = std::move(openedPath);
    return 0;
}

namespace
{

// The entries of a PATH, in order, empty ones included.
std::vector<std::string> SearchPathEntries(const std::string& list)
{
    std::vector<std::string> entries;
    for (std::size_t start = 0; start <= list.size();)
    {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// Opens a PATH entry that only this user and root can add a program to; false when it cannot be
// used, with why (empty when there is nothing to say: the folder is not there).
bool OpenProgramFolder(const std::string& entry, CFileDescriptor& folder, std::string& resolved,
                       std::string& why)
{
    why.clear();
    // An empty or relative entry means wherever the program happens to run.
    if (entry.empty() || entry[0] != '/')
    {
        why = "not an absolute folder";
        return false;
    }
    SFolderRefusal refusal;
    const int error = OpenCheckedFolder(entry, false, folder, resolved, refusal);
    if (error == EPERM)
        why = refusal.folder + ": " + refusal.why;
    if (error != 0)
        return false;
    // Others may not add a program to the entry itself, sticky or not.
    struct stat st;
    if (::fstat(folder.Get(), &st) != 0)
        return false;
    why = FolderRefusal(st, false);
    return why.empty();
}

} // namespace

bool IsTrustedProgramFolder(const std::string& entry, std::string& why)
{
    CFileDescriptor folder;
    std::string resolved;
    return OpenProgramFolder(entry, folder, resolved, why);
}

std::string FindTrustedProgram(const std::string& name, const char* searchPath, std::string* skipped)
{
    if (name.empty() || name.find('/') != std::string::npos || searchPath == nullptr)
        return {};
    const auto skip = [skipped](const std::string& entry, const std::string& why)
    {
        if (skipped)
            *skipped += "\"" + entry + "\": " + why + "\n";
    };
    for (const std::string& entry : SearchPathEntries(searchPath))
    {
        CFileDescriptor folder;
        std::string resolved;
        if (std::string why; !OpenProgramFolder(entry, folder, resolved, why))
        {
            if (!why.empty())
                skip(entry, why);
            continue;
        }
        struct stat st;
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

std::string TrustedSearchPath(const std::string& name, const char* searchPath)
{
    std::string path;
    bool found = false;
    for (const std::string& entry : SearchPathEntries(searchPath ? searchPath : ""))
    {
        CFileDescriptor folder;
        std::string resolved;
        if (std::string why; !OpenProgramFolder(entry, folder, resolved, why))
            continue;
        // The search stops where the name first is: only at the file found trusted. The entries
        // after it still serve what that program looks up in turn.
        struct stat st;
        if (!found && ::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        {
            if (FindTrustedProgram(name, entry.c_str()).empty())
                continue;
            found = true;
        }
        path += (path.empty() ? "" : ":") + entry;
    }
    // Not a folder: nothing can be put there.
    return path.empty() ? "/dev/null" : path;
}

std::string TrustedProgramFile(const std::string& program, std::string& why)
{
    why.clear();
    if (program.find('/') != std::string::npos)
        return program;
    std::string skipped;
    // The caller's PATH, so that what is passed over is named as they gave it.
    const std::string path = CallerEnvironment("PATH");
    std::string file = FindTrustedProgram(program, path.c_str(), &skipped);
    if (file.empty())
        why = program + " was not found in a PATH folder that only this user or root can change\n" + skipped;
    return file;
}

// Whether nobody but this user and root can change what is in the folder: the settings folder's
// check. A folder that is not there yet passes when the nearest folder above it that is there does
// (nobody else could make it).
bool IsSoundFolder(const std::string& path, SFolderRefusal& refusal)
{
    std::string at = path;
    for (;;)
    {
        CFileDescriptor opened;
        std::string resolved;
        const int error = OpenStorageFolder(at, false, 0700, opened, resolved, refusal);
        if (error == 0)
            return true;
        const std::size_t slash = at.find_last_not_of('/') == std::string::npos
                                      ? std::string::npos
                                      : at.rfind('/', at.find_last_not_of('/'));
        if (error != ENOENT || slash == std::string::npos)
        {
            if (error != EPERM)
            {
                refusal.folder = at;
                refusal.why = std::strerror(error);
                refusal.error = error;
            }
            return false;
        }
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

// Whether no other local user can replace the file at native: it belongs to root or us, and each
// folder an entry of its path is looked up in (links followed as the system follows them) belongs
// to root or us and may be written by nobody else, unless it is sticky and the entry is ours or
// root's. When not, why goes to problem.
bool IsFileBeyondOthersReach(const std::string& native, std::string& problem)
{
    const uid_t self = ::geteuid();
    const auto trusted = [self](uid_t owner) { return owner == 0 || owner == self; };
    std::string start = native;
    if (start.empty() || start[0] != '/')
    {
        char* here = ::getcwd(nullptr, 0);
        if (!here)
        {
            problem = std::string("its folder cannot be checked: ") + std::strerror(errno);
            return false;
        }
        start = std::string(here) + "/" + start;
        std::free(here);
    }
    // The components still to walk, the next one last.
    std::vector<std::string> pending;
    const auto push = [&pending](const std::string& text)
    {
        std::vector<std::string> parts;
        size_t at = 0;
        while (at <= text.size())
        {
            const size_t slash = text.find('/', at);
            const size_t end = slash == std::string::npos ? text.size() : slash;
            if (end > at)
                parts.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    push(start);
    std::string folder = "/";
    int links = 0;
    while (!pending.empty())
    {
        const std::string name = pending.back();
        pending.pop_back();
        if (name == ".")
            continue;
        if (name == "..")
        {
            const size_t slash = folder.find_last_of('/');
            folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
            continue;
        }
        const std::string entry = folder == "/" ? "/" + name : folder + "/" + name;
        struct stat where
        {
        };
        struct stat info
        {
        };
        if (::lstat(folder.c_str(), &where) != 0 || ::lstat(entry.c_str(), &info) != 0)
        {
            problem = entry + ": " + std::strerror(errno);
            return false;
        }
        // The image's own folder is named so, to keep the reason short enough for the window.
        const bool last = pending.empty();
        const std::string named = last ? std::string("its folder") : folder;
        if (!trusted(where.st_uid))
        {
            problem = "another user could replace it: " + named + " belongs to user " +
                      std::to_string(where.st_uid);
            return false;
        }
        if ((where.st_mode & 0022) != 0)
        {
            if ((where.st_mode & S_ISVTX) == 0)
            {
                problem = "another user could replace it: others may write to " + named;
                return false;
            }
            if (!trusted(info.st_uid))
            {
                problem = "another user could replace it: " + (last ? std::string("it") : entry) +
                          " belongs to user " + std::to_string(info.st_uid);
                return false;
            }
        }
        if (S_ISLNK(info.st_mode))
        {
            // The link is checked where it lies; its target is walked like the rest of the path.
            std::vector<char> target(size_t(info.st_size > 0 ? info.st_size : 4096) + 1);
            const ssize_t length = ::readlink(entry.c_str(), target.data(), target.size());
            if (++links > 40 || length <= 0 || size_t(length) >= target.size())
            {
                problem = entry + ": the link cannot be followed";
                return false;
            }
            const std::string text(target.data(), size_t(length));
            if (text[0] == '/')
                folder = "/";
            push(text);
            continue;
        }
        if (!pending.empty())
        {
            folder = entry;
            continue;
        }
        if (!trusted(info.st_uid))
        {
            problem = "another user could replace it: it belongs to user " + std::to_string(info.st_uid);
            return false;
        }
        if ((info.st_mode & 0022) != 0)
        {
            problem = "another user could change it: others may write to it";
            return false;
        }
    }
    return true;
}
