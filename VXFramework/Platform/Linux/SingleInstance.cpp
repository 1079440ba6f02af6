#include "VXFramework/Platform/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace VX
{

namespace
{

// A peer that does not finish its message within this time is dropped.
constexpr int ReceiveTimeoutMs = 1000;

std::string SafeName(const std::string& name)
{
    std::string safe;
    for (const char c : name)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.';
        safe += plain ? c : '_';
    }
    if (safe.empty() || safe[0] == '.')
        safe.insert(0, "_");
    return safe;
}

// The folder exists, is a folder, belongs to us and no one else may write into it.
bool IsSafeFolder(const std::string& folder)
{
    struct stat info{};
    if (lstat(folder.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0022) == 0;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0)
    {
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, ReceiveTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const std::string& uniqueName, const std::string& runtimeFolder)
    : m_name(SafeName(uniqueName)), m_folder(runtimeFolder)
{
    if (m_folder.empty())
        m_folder = DefaultRuntimeFolder();
    else if (!IsSafeFolder(m_folder))
        m_folder.clear();
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_listenFd >= 0)
    {
        close(m_listenFd);
        // Only the lock holder removes the socket, and it still holds the lock here.
        unlink(GetSocketPath().c_str());
    }
    if (m_lockFd >= 0)
        close(m_lockFd);
}

std::string SingleInstanceGuard::DefaultRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsSafeFolder(runtime))
        return runtime;
    const std::string folder = "/tmp/" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsSafeFolder(folder) ? folder : std::string();
}

std::string SingleInstanceGuard::GetSocketPath() const
{
    return m_folder.empty() ? std::string() : m_folder + "/" + m_name + ".sock";
}

bool SingleInstanceGuard::Acquire()
{
    m_first = true;
    if (m_folder.empty() || m_lockFd >= 0)
        return true;
    const std::string lockPath = m_folder + "/" + m_name + ".lock";
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        close(fd);
        m_first = errno != EWOULDBLOCK;
        return m_first;
    }
    m_lockFd = fd;

    // We own the lock, so a socket file left there is stale.
    const std::string socketPath = GetSocketPath();
    sockaddr_un address{};
    if (!MakeAddress(socketPath, address))
        return true;
    unlink(socketPath.c_str());
    const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd < 0)
        return true;
    const mode_t previous = umask(0077);
    const bool bound = bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    umask(previous);
    if (!bound || listen(listenFd, 8) != 0)
    {
        close(listenFd);
        return true;
    }
    m_listenFd = listenFd;
    return true;
}

VXRESULT SingleInstanceGuard::SendToFirstInstance(const std::string& utf8)
{
    if (utf8.size() + 1 > MaxMessageLength)
        return E_INVALIDARG;
    sockaddr_un address{};
    if (!MakeAddress(GetSocketPath(), address))
        return E_FAIL;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return E_FAIL;
    // A first instance that is busy (its queue of connections full) must not hold us forever.
    timeval limit{ReceiveTimeoutMs / 1000, (ReceiveTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    VXRESULT result = E_FAIL;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        // Written is delivered: the first instance reads the text at its next loop step, even
        // after this process has ended.
        const uint32_t header[2] = {MessageTag, static_cast<uint32_t>(utf8.size() + 1)};
        if (WriteAll(fd, header, sizeof(header)) && WriteAll(fd, utf8.c_str(), utf8.size() + 1))
            result = S_OK;
    }
    close(fd);
    return result;
}

bool SingleInstanceGuard::ReceiveOne(int fd, std::string& text)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid())
        return false;
    uint32_t header[2] = {};
    if (!ReadAll(fd, header, sizeof(header)))
        return false;
    if (header[0] != MessageTag || header[1] == 0 || header[1] > MaxMessageLength)
        return false;
    std::string bytes(header[1], '\0');
    if (!ReadAll(fd, bytes.data(), bytes.size()))
        return false;
    // The text ends at its terminating zero, within the announced length.
    const size_t end = bytes.find('\0');
    text = bytes.substr(0, end);
    return true;
}

int32_t SingleInstanceGuard::ReceivePending(std::vector<std::string>& texts)
{
    if (m_listenFd < 0)
        return 0;
    int32_t taken = 0;
    for (;;)
    {
        // Asked on every pass of the loop: a look at the socket is much cheaper than an accept that
        // finds nothing (the kernel makes and frees a socket for it).
        pollfd waiting{m_listenFd, POLLIN, 0};
        const int ready = poll(&waiting, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(waiting.revents & POLLIN))
            break;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR)
                continue;
            break; // nothing more waiting (EAGAIN) or an error
        }
        // Accepted sockets do not inherit O_NONBLOCK: this one blocks, and ReadAll bounds every wait.
        std::string text;
        if (ReceiveOne(fd, text))
        {
            texts.push_back(std::move(text));
            ++taken;
        }
        close(fd);
    }
    return taken;
}

} // namespace VX
