#include "Launcher/Common/Folders.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}
} // namespace

std::string GetTempFolderBase()
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] == '/')
        return WithoutTrailingSlashes(tmp);
    return "/tmp";
}

std::string GetCommonAppDataFolder()
{
    const char* folder = std::getenv("VX_COMMON_APPDATA");
    if (folder != nullptr && folder[0] != '\0')
        return WithoutTrailingSlashes(folder);
    return "/var/lib";
}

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
                      SFolderRefusal& refusal)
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
            if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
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

int OpenPrivateFolder(int parentFd, const std::string& name, CFileDescriptor& folder, std::string& refusal)
{
    if (::mkdirat(parentFd, name.c_str(), 0755) != 0 && errno != EEXIST)
        return errno;
    CFileDescriptor fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsValid())
    {
        // A link gives ENOTDIR here (ELOOP without O_DIRECTORY); say which one it is.
        int error = errno;
        struct stat st;
        if ((error == ENOTDIR || error == ELOOP) &&
            ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            refusal = S_ISLNK(st.st_mode) ? "it is a link" : "it is not a folder";
        return error;
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return errno;
    refusal = FolderRefusal(st, false);
    if (!refusal.empty())
        return EPERM;
    folder = std::move(fd);
    return 0;
}
