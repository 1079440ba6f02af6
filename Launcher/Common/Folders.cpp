/*
 * Picks the base folders the launcher writes into, from the environment with fixed fallbacks. It
 * also opens one private subfolder through a descriptor relative to its parent, so no link is
 * followed. Trailing slashes are stripped so that callers can append "/name" without doubling the
 * slash.
 */
#include "Launcher/Common/Folders.h"

#include "VXFramework/Platform/Trust/TrustedEnvironment.h"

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
    // Stops at one character, so "/" or "///" stays "/" instead of becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

std::string GetTempFolderBase()
{
    // As the caller gave it: the folder's own check refuses it, and says so.
    const std::string tmp = CallerEnvironment("TMPDIR");
    if (!tmp.empty() && tmp[0] == '/')
        return WithoutTrailingSlashes(tmp);
    return "/tmp";
}

std::string GetCommonAppDataFolder()
{
    // Unlike TMPDIR, this value is read from the process environment and is not required to be
    // absolute.
    const char* folder = std::getenv("VX_COMMON_APPDATA");
    if (folder != nullptr && folder[0] != '\0')
        return WithoutTrailingSlashes(folder);
    return "/var/lib";
}

int OpenPrivateFolder(int parentFd, const std::string& name, CFileDescriptor& folder, std::string& refusal)
{
    // EEXIST is accepted: an existing folder is opened and checked the same way as a new one.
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
    // The check runs on the opened descriptor, so it judges the very folder that is handed back
    // rather than whatever the name points to later.
    refusal = FolderRefusal(st, false);
    if (!refusal.empty())
        return EPERM;
    folder = std::move(fd);
    return 0;
}
