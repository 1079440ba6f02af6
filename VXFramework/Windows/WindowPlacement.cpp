#include "VXFramework/Windows/WindowPlacement.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VX
{

bool IsResizableLayout(const LLayoutDescriptor& l)
{
    const bool noMinimum =
        l.m_xMinSizeRel == 0 && l.m_yMinSizeRel == 0 && l.m_xMinSizeAbs == 0 && l.m_yMinSizeAbs == 0;
    const bool fixed = l.m_xMinSizeNamed == l.m_xMaxSizeNamed && l.m_xMinSizeRel == l.m_xMaxSizeRel &&
                       l.m_xMinSizeAbs == l.m_xMaxSizeAbs && l.m_yMinSizeNamed == l.m_yMaxSizeNamed &&
                       l.m_yMinSizeRel == l.m_yMaxSizeRel && l.m_yMinSizeAbs == l.m_yMaxSizeAbs;
    const bool allRelative = l.m_xMinSizeNamed && l.m_yMinSizeNamed && l.m_xMaxSizeNamed && l.m_yMaxSizeNamed;
    return (noMinimum || !fixed) && !allRelative;
}

WindowFrame MainWindowFrame(const LLayoutDescriptor& layout)
{
    WindowFrame frame;
    frame.resizable = IsResizableLayout(layout);
    frame.maximizable = frame.resizable && layout.m_xMaxSizeAbs == 0 && layout.m_yMaxSizeAbs == 0 &&
                        !layout.m_xMaxSizeNamed && !layout.m_yMaxSizeNamed;
    return frame;
}

std::string WindowPlacement::Format() const
{
    std::ostringstream out;
    out << rect.x << ' ' << rect.y << ' ' << rect.width << ' ' << rect.height << ' ' << state << '\n';
    return out.str();
}

std::optional<WindowPlacement> WindowPlacement::Parse(const std::string& text)
{
    if (text.size() > 128)
        return std::nullopt;
    std::istringstream in(text);
    long long values[5];
    for (long long& value : values)
        if (!(in >> value))
            return std::nullopt;
    std::string rest;
    if (in >> rest)
        return std::nullopt;
    constexpr long long far = 1000000;
    if (std::llabs(values[0]) > far || std::llabs(values[1]) > far || values[2] < 1 || values[2] > 100000 ||
        values[3] < 1 || values[3] > 100000 || values[4] < Normal || values[4] > Maximized)
        return std::nullopt;
    WindowPlacement placement;
    placement.rect =
        RectT<int32_t>(int32_t(values[0]), int32_t(values[1]), int32_t(values[2]), int32_t(values[3]));
    placement.state = int32_t(values[4]);
    return placement;
}

RectT<int32_t> KeepOnDesktop(const RectT<int32_t>& rect, const RectT<int32_t>& desktop)
{
    RectT<int32_t> r = rect;
    r.width = std::min(r.width, desktop.width);
    r.height = std::min(r.height, desktop.height);
    if (r.x < desktop.x)
        r.x = desktop.x;
    if (r.y < desktop.y)
        r.y = desktop.y;
    if (int64_t(r.x) + r.width > int64_t(desktop.x) + desktop.width)
        r.x = std::max(desktop.x, desktop.x + desktop.width - r.width);
    if (int64_t(r.y) + r.height > int64_t(desktop.y) + desktop.height)
        r.y = std::max(desktop.y, desktop.y + desktop.height - r.height);
    return r;
}

RectT<int32_t> MoveIntoWorkArea(const RectT<int32_t>& rect, const RectT<int32_t>& area)
{
    RectT<int32_t> r = rect;
    if (r.x < area.x)
        r.x = area.x;
    if (r.y < area.y)
        r.y = area.y;
    if (int64_t(r.x) + r.width > int64_t(area.x) + area.width)
        r.x = int32_t(int64_t(area.x) + area.width - r.width);
    if (int64_t(r.y) + r.height > int64_t(area.y) + area.height)
        r.y = int32_t(int64_t(area.y) + area.height - r.height);
    return r;
}

namespace
{

class FileHandle
{
public:
    explicit FileHandle(int fd = -1) : m_fd(fd) {}
    ~FileHandle() { Reset(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Nobody but this user and root can add, remove or rename entries in the folder; a sticky folder
// (like /tmp) passes where allowed, since there nobody can remove or rename what is not theirs.
bool IsTrustedFolder(int fd, bool allowSticky)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (allowSticky && (st.st_mode & S_ISVTX) != 0);
}

// The record's folder, opened from / down one folder at a time without following a link, each
// checked on the way; the last one may not be sticky either. Invalid when it may not be trusted.
FileHandle OpenRecordFolder(const std::string& folder, bool makeFolders)
{
    if (folder.empty() || folder[0] != '/')
        return FileHandle();
    std::vector<std::string> names;
    for (size_t start = 1; start <= folder.size();)
    {
        size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string name = folder.substr(start, end - start);
        if (name == "..")
            return FileHandle();
        if (!name.empty() && name != ".")
            names.push_back(name);
        start = end + 1;
    }
    FileHandle current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.IsValid() || !IsTrustedFolder(current.Get(), !names.empty()))
        return FileHandle();
    for (size_t i = 0; i < names.size(); ++i)
    {
        const char* name = names[i].c_str();
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        FileHandle next(::openat(current.Get(), name, flags));
        if (!next.IsValid() && errno == ENOENT && makeFolders)
        {
            if (::mkdirat(current.Get(), name, 0700) != 0 && errno != EEXIST)
                return FileHandle();
            next = FileHandle(::openat(current.Get(), name, flags));
        }
        if (!next.IsValid() || !IsTrustedFolder(next.Get(), i + 1 < names.size()))
            return FileHandle();
        current = std::move(next);
    }
    return current;
}

void SplitRecordPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string()
             : slash == 0               ? std::string("/")
                                        : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteWhole(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

std::optional<std::string> ReadPlacementRecord(const std::string& path)
{
    std::string folderPath, name;
    SplitRecordPath(path, folderPath, name);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const FileHandle folder = OpenRecordFolder(folderPath, false);
    if (!folder.IsValid())
        return std::nullopt;
    // Non-blocking, so a FIFO under the name cannot hold the start up; a link is refused.
    const FileHandle file(
        ::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st
    {
    };
    if (!file.IsValid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > off_t(MaxPlacementRecordBytes))
        return std::nullopt;
    // Never more than the limit, even when the file grows meanwhile.
    std::string text(MaxPlacementRecordBytes + 1, '\0');
    size_t got = 0;
    while (got < text.size())
    {
        const ssize_t n = ::read(file.Get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += size_t(n);
    }
    if (got > MaxPlacementRecordBytes)
        return std::nullopt;
    text.resize(got);
    return text;
}

bool WritePlacementRecord(const std::string& path, const std::string& text, bool makeFolders)
{
    std::string folderPath, name;
    SplitRecordPath(path, folderPath, name);
    if (name.empty() || name == "." || name == ".." || text.size() > MaxPlacementRecordBytes)
        return false;
    const FileHandle folder = OpenRecordFolder(folderPath, makeFolders);
    if (!folder.IsValid())
        return false;
    // A name nobody has made before: whatever sits under an older one (a FIFO, a link) is left alone.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    FileHandle file;
    for (int attempt = 0; attempt < 16 && !file.IsValid(); ++attempt)
    {
        temporary = "." + name.substr(0, 200) + ".new" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1));
        file = FileHandle(::openat(folder.Get(), temporary.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!file.IsValid() && errno != EEXIST)
            return false;
    }
    if (!file.IsValid())
        return false;
    // close reports a late write error too.
    const bool written = WriteWhole(file.Get(), text);
    const bool closed = ::close(file.Release()) == 0;
    // A full disk or a failed write leaves no temporary file behind, and the record as it was.
    if (!written || !closed || ::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0)
    {
        ::unlinkat(folder.Get(), temporary.c_str(), 0);
        return false;
    }
    return true;
}

} // namespace VX
