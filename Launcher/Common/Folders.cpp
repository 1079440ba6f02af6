#include "Launcher/Common/Folders.h"

#include <cerrno>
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

int OpenPrivateFolder(int parentFd, const std::string& name, CFileDescriptor& folder)
{
    if (::mkdirat(parentFd, name.c_str(), 0755) != 0 && errno != EEXIST)
        return errno;
    CFileDescriptor fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsValid())
        return errno; // a link gives ELOOP, anything else that is no folder ENOTDIR
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return errno;
    if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return EPERM;
    folder = std::move(fd);
    return 0;
}
