#include "Prefwarden/FileStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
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

// "<pid>-<n>" with both numbers in decimal; the pid, or 0 when the text is not of that form.
pid_t WriterOf(std::string_view suffix)
{
    std::size_t dash = suffix.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == suffix.size())
        return 0;
    pid_t pid = 0;
    for (std::size_t i = 0; i < suffix.size(); ++i)
    {
        char c = suffix[i];
        if (i == dash)
            continue;
        if (c < '0' || c > '9')
            return 0;
        if (i < dash)
            pid = pid * 10 + (c - '0');
    }
    return pid;
}

// A save killed between creating its temporary file and renaming it leaves the file behind; each
// is as large as the settings, so they would pile up. Only files of this name pattern, of this
// user, whose writer no longer runs are removed: a live save of another process keeps its file.
void RemoveStaleTemporaries(const std::string& folder, const std::string& stem)
{
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr)
    {
        ::close(dirFd);
        return;
    }
    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir))
    {
        std::string_view name = entry->d_name;
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0)
            continue;
        pid_t writer = WriterOf(name.substr(stem.size()));
        if (writer <= 0 || writer == self)
            continue;
        // EPERM: the process runs, as another user.
        if (::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st
        {
        };
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != user)
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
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
    const std::string stem = "." + base.substr(0, 200) + ".tmp";
    std::string prefix = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + stem +
                         std::to_string(::getpid()) + "-";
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
    RemoveStaleTemporaries(folder, stem);
    // Without this the rename itself may not survive a power cut.
    return SyncFolder(folder);
}

} // namespace prefwarden
