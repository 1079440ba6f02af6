#include "Prefwarden/FileStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace prefwarden
{

namespace
{

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    // close() reports late write errors, so its result counts.
    bool Close()
    {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty())
    {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool SyncFolder(const std::string& folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.Get() >= 0 && ::fsync(dir.Get()) == 0;
}

} // namespace

FileStore::ReadResult FileStore::Read(const std::string& path, std::size_t limit, std::string& data)
{
    data.clear();
    // Non-blocking so a FIFO planted under the name cannot hang the open.
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st
    {
    };
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadResult::Failed;
    if (static_cast<unsigned long long>(st.st_size) > limit)
        return ReadResult::TooLarge;

    // The size may change while reading; never take more than the limit.
    data.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;)
    {
        if (got == data.size())
        {
            if (data.size() > limit)
            {
                data.clear();
                return ReadResult::TooLarge;
            }
            data.resize(std::min(limit + 1, data.size() * 2));
        }
        ssize_t n = ::read(file.Get(), data.data() + got, data.size() - got);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            data.clear();
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit)
    {
        data.clear();
        return ReadResult::TooLarge;
    }
    data.resize(got);
    return ReadResult::Ok;
}

bool FileStore::WriteAtomic(const std::string& path, std::string_view data)
{
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        return false;

    // Same folder, so the rename stays on one file system and is atomic.
    static std::atomic<unsigned> counter{0};
    std::string prefix = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
                         base.substr(0, 200) + ".tmp" + std::to_string(::getpid()) + "-";
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = prefix + std::to_string(counter.fetch_add(1));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    Fd file(fd);

    struct stat old
    {
    };
    bool ok = true;
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = ::fchmod(file.Get(), old.st_mode & 07777) == 0;
    ok = ok && WriteAll(file.Get(), data) && ::fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    // Without this the rename itself may not survive a power cut.
    return SyncFolder(folder);
}

} // namespace prefwarden
