#include "VXFramework/Platform/SingleInstance.h"

#include "VXFramework/Platform/Clock.h"
#include "VXFramework/Platform/Trust/TrustedEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace VX
{

namespace
{

// How long a second instance waits for a first instance whose queue of connections is full.
constexpr int SendTimeoutMs = 1000;
constexpr size_t HeaderSize = 8;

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

void Explain(std::string* problem, const std::string& text)
{
    if (problem)
        *problem = text;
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

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

uint32_t ReadWord(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

} // namespace

bool SingleInstanceGuard::IsSafeFolderPath(const std::string& folder, std::string* problem)
{
    if (folder.empty() || folder[0] != '/')
    {
        Explain(problem, "\"" + folder + "\" is not an absolute path");
        return false;
    }
    // The folder itself: a real folder of ours that only we may write into.
    struct stat info
    {
    };
    if (lstat(folder.c_str(), &info) != 0)
    {
        Explain(problem, folder + ": " + std::strerror(errno));
        return false;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))
    {
        Explain(problem, folder + " is not a folder (a link or a file)");
        return false;
    }
    if (info.st_uid != getuid())
    {
        Explain(problem, folder + " belongs to user " + std::to_string(info.st_uid) + ", not to this user");
        return false;
    }
    if ((info.st_mode & 0022) != 0)
    {
        Explain(problem, folder + " may be written by other users");
        return false;
    }
    // Every folder above it: owned by root or us, and not open to others unless sticky, so no one
    // else can swap a folder on the way.
    std::string above = folder;
    while (above.size() > 1)
    {
        const size_t slash = above.find_last_of('/');
        above = slash == 0 ? std::string("/") : above.substr(0, slash);
        if (stat(above.c_str(), &info) != 0)
        {
            Explain(problem, above + ": " + std::strerror(errno));
            return false;
        }
        if (info.st_uid != 0 && info.st_uid != getuid())
        {
            Explain(problem, above + " (above " + folder + ") belongs to another user");
            return false;
        }
        if ((info.st_mode & 0022) != 0 && (info.st_mode & S_ISVTX) == 0)
        {
            Explain(problem, above + " (above " + folder + ") may be written by other users");
            return false;
        }
    }
    return true;
}

SingleInstanceGuard::SingleInstanceGuard(const std::string& uniqueName, const std::string& runtimeFolder,
                                         IClock* clock)
    : m_name(SafeName(uniqueName)), m_folder(runtimeFolder), m_clock(clock ? clock : &SystemClock())
{
    if (m_folder.empty())
        m_folder = DefaultRuntimeFolder(&m_problem);
    else if (!IsSafeFolderPath(m_folder, &m_problem))
        m_folder.clear();
    if (m_folder.empty() && m_problem.empty())
        m_problem = "no runtime folder";
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    for (const Peer& peer : m_peers)
        close(peer.fd);
    if (m_listenFd >= 0)
    {
        close(m_listenFd);
        // Only the lock holder removes the socket, and it still holds the lock here.
        unlink(m_socketPath.c_str());
    }
    if (m_lockFd >= 0)
        close(m_lockFd);
}

std::string SingleInstanceGuard::DefaultRuntimeFolder(std::string* problem)
{
    // As the caller gave it: an unusable one is said so.
    const std::string given = CallerEnvironment("XDG_RUNTIME_DIR");
    const char* runtime = given.c_str();
    if (runtime[0] != 0)
    {
        if (IsSafeFolderPath(runtime, problem))
            return runtime;
        // An unusable XDG_RUNTIME_DIR falls back to our own folder in /tmp.
    }
    const std::string folder = "/tmp/" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        Explain(problem, folder + ": " + std::strerror(errno));
        return {};
    }
    return IsSafeFolderPath(folder, problem) ? folder : std::string();
}

std::string SingleInstanceGuard::GetSocketPath() const
{
    return m_folder.empty() ? std::string() : m_folder + "/" + m_name + ".sock";
}

bool SingleInstanceGuard::Acquire()
{
    if (m_lockFd >= 0)
        return m_first = true;
    m_first = false;
    if (m_folder.empty())
        return false;
    const std::string lockPath = m_folder + "/" + m_name + ".lock";
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
    {
        m_problem = lockPath + ": " + std::strerror(errno);
        return false;
    }
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())
    {
        close(fd);
        m_problem = lockPath + " is not a lock file of this user";
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        close(fd);
        if (error != EWOULDBLOCK)
            m_problem = lockPath + ": " + std::strerror(error);
        return false;
    }
    m_lockFd = fd;
    m_first = true;

    // We own the lock, so a socket file left there is stale. A path too long for a socket leaves
    // us without a listener: second instances then refuse to run rather than hand over.
    std::string socketPath = GetSocketPath();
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
    m_socketPath = std::move(socketPath);
    return true;
}

VXRESULT SingleInstanceGuard::SendToFirstInstance(const std::string& utf8, std::string* problem)
{
    if (utf8.size() + 1 > MaxMessageLength)
    {
        Explain(problem, "the command line is " + std::to_string(utf8.size()) +
                             " bytes long, more than the " + std::to_string(MaxMessageLength - 1) +
                             " that can be handed over");
        return E_INVALIDARG;
    }
    sockaddr_un address{};
    const std::string socketPath = GetSocketPath();
    if (!MakeAddress(socketPath, address))
    {
        Explain(problem, socketPath.empty()
                             ? std::string("there is no runtime folder")
                             : "the socket path " + socketPath + " is too long for a Unix socket");
        return E_FAIL;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        Explain(problem, std::string("no socket: ") + std::strerror(errno));
        return E_FAIL;
    }
    // A first instance that is busy (its queue of connections full) must not hold us forever.
    timeval limit{SendTimeoutMs / 1000, (SendTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    VXRESULT result = E_FAIL;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        // Written is delivered: the first instance reads the text at its next loop step, even
        // after this process has ended.
        const uint32_t header[2] = {MessageTag, static_cast<uint32_t>(utf8.size() + 1)};
        if (WriteAll(fd, header, sizeof(header)) && WriteAll(fd, utf8.c_str(), utf8.size() + 1))
            result = S_OK;
        else
            Explain(problem, "writing to " + socketPath + " failed: " + std::strerror(errno));
    }
    else
        Explain(problem, "connecting to " + socketPath + " failed: " + std::strerror(errno));
    close(fd);
    return result;
}

bool SingleInstanceGuard::ReadPeer(Peer& peer, std::vector<std::string>& texts, int32_t& taken)
{
    for (;;)
    {
        // Only as much as the message still lacks: what a peer sends after it is never read.
        size_t wanted = HeaderSize - std::min(HeaderSize, peer.bytes.size());
        if (wanted == 0)
        {
            const uint32_t length = ReadWord(peer.bytes, 4);
            if (ReadWord(peer.bytes, 0) != MessageTag || length == 0 || length > MaxMessageLength)
                return false;
            wanted = HeaderSize + length - peer.bytes.size();
            if (wanted == 0)
            {
                const std::string text = peer.bytes.substr(HeaderSize, length);
                // The text ends at its terminating zero, within the announced length.
                texts.push_back(text.substr(0, text.find('\0')));
                ++taken;
                return false;
            }
        }
        char buffer[4096];
        const ssize_t got = recv(peer.fd, buffer, std::min(wanted, sizeof(buffer)), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got <= 0)
            return false; // gone before its message was whole
        peer.bytes.append(buffer, static_cast<size_t>(got));
    }
}

int32_t SingleInstanceGuard::ReceivePending(std::vector<std::string>& texts)
{
    if (m_listenFd < 0)
        return 0;
    const uint32_t now = m_clock->GetMilliseconds();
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
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
        {
            if (errno == EINTR)
                continue;
            break; // nothing more waiting (EAGAIN) or an error
        }
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (m_peers.size() >= MaxPeers || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != getuid())
        {
            close(fd);
            continue;
        }
        m_peers.push_back(Peer{fd, now, {}});
    }

    int32_t taken = 0;
    for (size_t i = 0; i < m_peers.size();)
    {
        Peer& peer = m_peers[i];
        if (ReadPeer(peer, texts, taken) && now - peer.since < PeerTimeMs)
        {
            ++i;
            continue;
        }
        close(peer.fd);
        m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return taken;
}

std::vector<int> SingleInstanceGuard::GetWaitDescriptors() const
{
    std::vector<int> descriptors;
    if (m_listenFd >= 0)
        descriptors.push_back(m_listenFd);
    for (const Peer& peer : m_peers)
        descriptors.push_back(peer.fd);
    return descriptors;
}

} // namespace VX
