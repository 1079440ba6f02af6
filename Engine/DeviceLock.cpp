#include "Engine/DeviceLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A folder every user may create files in and nobody may remove another's from: owned by root,
// sticky. /run/lock is the machine's place for such locks; /tmp is one on every system.
std::string LockFolder()
{
    for (const char* folder : {"/run/lock", "/tmp"})
    {
        struct stat info
        {
        };
        if (::lstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == 0 &&
            (info.st_mode & S_ISVTX) != 0 && (info.st_mode & 0003) == 0003)
            return folder;
    }
    return "/tmp";
}

// 64-bit FNV-1a: the lock file's name for a path that may hold any byte.
uint64_t HashOf(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool IsDeviceNode(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &info) == 0 &&
           (S_ISCHR(info.st_mode) || S_ISREG(info.st_mode));
}

} // namespace

DeviceLock::~DeviceLock()
{
    Release();
}

std::string DeviceLock::LockFileFor(const std::string& devicePath)
{
    char name[64];
    std::snprintf(name, sizeof name, "/flashwright-device-%016llx.lock",
                  static_cast<unsigned long long>(HashOf(devicePath)));
    return LockFolder() + name;
}

DeviceLock::Outcome DeviceLock::Take(const std::string& devicePath, bool exclusive)
{
    Release();
    m_problem.clear();
    int fd = -1;
    std::string target;
    if (IsDeviceNode(devicePath))
    {
        // Our own descriptor on the node the HID library opens: flock belongs to the node, so every
        // opener of it on the machine sees the lock. Reading is enough to lock; nothing is read.
        target = devicePath;
        fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    }
    else
    {
        // Not a link (which another user could plant), never waiting (a FIFO), and readable by all so
        // that every user can lock the same file.
        target = LockFileFor(devicePath);
        fd =
            ::open(target.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
        struct stat info
        {
        };
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)))
        {
            ::close(fd);
            fd = -1;
            errno = EINVAL;
        }
        else if (fd >= 0 && info.st_uid == ::geteuid())
        {
            ::fchmod(fd, 0644);
        }
    }
    if (fd < 0)
    {
        m_problem = "the device's lock " + target + " cannot be opened: " + std::strerror(errno);
        return Outcome::Unusable;
    }
    while (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
    {
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Outcome::Busy;
        m_problem = "the device's lock " + target + " cannot be taken: " + std::strerror(error);
        return Outcome::Unusable;
    }
    m_fd = fd;
    return Outcome::Taken;
}

void DeviceLock::Release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}
