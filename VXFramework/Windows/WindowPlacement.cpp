/*
 * Works out a main window's frame from its layout, turns a window's rectangle and state into a
 * one-line text record and back, and keeps rectangles on the desktop or inside the work area. It
 * also reads and writes that record on disk. The record holds five whitespace-separated integers
 * (x y width height state); Format writes them and Parse checks them. Both disk routines first
 * open the record's folder through OpenRecordFolder and then work relative to that folder
 * descriptor. Writing goes to a fresh temporary file, which replaces the record by rename only
 * after every byte is written and the file is closed.
 */
#include "VXFramework/Windows/WindowPlacement.h"

#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VX
{

bool IsResizableLayout(const LLayoutDescriptor& l)
{
    // Example: a layout with an absolute minimum and maximum of 300 by 200 and nothing else has a
    // minimum and is fixed, so it is not resizable.
    const bool noMinimum =
        l.m_xMinSizeRel == 0 && l.m_yMinSizeRel == 0 && l.m_xMinSizeAbs == 0 && l.m_yMinSizeAbs == 0;
    const bool fixed = l.m_xMinSizeNamed == l.m_xMaxSizeNamed && l.m_xMinSizeRel == l.m_xMaxSizeRel &&
                       l.m_xMinSizeAbs == l.m_xMaxSizeAbs && l.m_yMinSizeNamed == l.m_yMaxSizeNamed &&
                       l.m_yMinSizeRel == l.m_yMaxSizeRel && l.m_yMinSizeAbs == l.m_yMaxSizeAbs;
    // When all four sizes are named, the layout is never resizable, whatever its minimum.
    const bool allRelative = l.m_xMinSizeNamed && l.m_yMinSizeNamed && l.m_xMaxSizeNamed && l.m_yMaxSizeNamed;
    return (noMinimum || !fixed) && !allRelative;
}

WindowFrame MainWindowFrame(const LLayoutDescriptor& layout)
{
    WindowFrame frame;
    frame.resizable = IsResizableLayout(layout);
    // Maximizing also needs no absolute and no named maximum on either axis.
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
    // Longer input is refused before parsing begins.
    if (text.size() > 128)
        return std::nullopt;
    std::istringstream in(text);
    long long values[5];
    for (long long& value : values)
        if (!(in >> value))
            return std::nullopt;
    std::string rest;
    // Any token after the fifth number, for example "10 20 800 600 0 x", rejects the record.
    if (in >> rest)
        return std::nullopt;
    constexpr long long far = 1000000;
    // Limits: x and y within a million of zero, width and height from 1 to 100000, and a state
    // from Normal to Maximized, so every int32_t cast below is in range.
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
    // Shrinks first, so the clamps below can always bring the rectangle fully onto the desktop.
    r.width = std::min(r.width, desktop.width);
    r.height = std::min(r.height, desktop.height);
    if (r.x < desktop.x)
        r.x = desktop.x;
    if (r.y < desktop.y)
        r.y = desktop.y;
    // Example: x 1800, width 400 on a desktop at 0 that is 1920 wide gives 2200 > 1920, so x
    // becomes 1920 - 400 = 1520. The int64_t sums cannot overflow.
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
    // The width is not shrunk, and the right and bottom clamps run last. A rectangle 1200 wide in
    // a 1000-wide area at 0 therefore ends at x = -200, with its right edge on the area's.
    if (int64_t(r.x) + r.width > int64_t(area.x) + area.width)
        r.x = int32_t(int64_t(area.x) + area.width - r.width);
    if (int64_t(r.y) + r.height > int64_t(area.y) + area.height)
        r.y = int32_t(int64_t(area.y) + area.height - r.height);
    return r;
}

namespace
{

// The record's folder, by the check every file the program keeps shares (from / down, links only
// of this user or root, nobody else may write to any folder on the way, the record's own folder
// not even when sticky); missing folders are made for this user alone. Invalid when it may not be
// trusted.
CFileDescriptor OpenRecordFolder(const std::string& folder, bool makeFolders)
{
    CFileDescriptor opened;
    std::string resolved;
    SFolderRefusal refusal;
    if (OpenStorageFolder(folder, makeFolders, 0700, opened, resolved, refusal) != 0)
        return CFileDescriptor();
    return opened;
}

void SplitRecordPath(const std::string& path, std::string& folder, std::string& name)
{
    // "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and "b" gives an empty folder and "b".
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
        // Loops because write may accept only part of the text. An interrupted call is retried; a
        // zero or a failed write gives false.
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
    // Refusing "." and ".." keeps the name from reaching the folder or its parent.
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const CFileDescriptor folder = OpenRecordFolder(folderPath, false);
    if (!folder.IsValid())
        return std::nullopt;
    // Non-blocking, so a FIFO under the name cannot hold the start up; a link is refused.
    const CFileDescriptor file(
        ::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st
    {
    };
    // Only a regular file within the size limit is read.
    if (!file.IsValid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > off_t(MaxPlacementRecordBytes))
        return std::nullopt;
    // Never more than the limit, even when the file grows meanwhile.
    std::string text(MaxPlacementRecordBytes + 1, '\0');
    size_t got = 0;
    while (got < text.size())
    {
        // Asks for one byte past the limit, so a file that grew after fstat is detected by got
        // exceeding MaxPlacementRecordBytes.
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
    // The text is checked against the same limit that ReadPlacementRecord enforces.
    if (name.empty() || name == "." || name == ".." || text.size() > MaxPlacementRecordBytes)
        return false;
    const CFileDescriptor folder = OpenRecordFolder(folderPath, makeFolders);
    if (!folder.IsValid())
        return false;
    // A name nobody has made before: whatever sits under an older one (a FIFO, a link) is left alone.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    CFileDescriptor file;
    for (int attempt = 0; attempt < 16 && !file.IsValid(); ++attempt)
    {
        // The name starts with a dot and is cut to 200 characters, with the process id and a
        // per-process counter appended. O_EXCL below makes creation fail instead of reusing an
        // existing file.
        temporary = "." + name.substr(0, 200) + ".new" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1));
        file.Reset(::openat(folder.Get(), temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        // Only a name clash (EEXIST) leads to another attempt, with a new counter value; at most
        // 16 names are tried.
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
