#include "Launcher/Common/Folders.h"

#include <cerrno>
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

int CreateFolderPath(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1))
    {
        std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return errno;
        if (end == std::string::npos)
            break;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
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

int OpenBaseFolder(const std::string& path, CFileDescriptor& folder, std::string& resolved,
                   std::string& refusal)
{
    if (int error = CreateFolderPath(path); error != 0)
        return error;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return errno;
    resolved = real;
    std::free(real);
    CFileDescriptor fd(::open(resolved.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsValid())
        return errno; // changed since it was resolved
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return errno;
    refusal = FolderRefusal(st, true);
    if (!refusal.empty())
        return EPERM;
    folder = std::move(fd);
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
