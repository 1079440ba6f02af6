/*
 * Writes a file under a random hidden name next to its final name and renames it into place once
 * it is complete. All work goes through a duplicated folder descriptor. The calls go Create,
 * Write, Close, Commit, and the destructor deletes the hidden file unless Commit succeeded.
 */
#include "Launcher/Common/TargetFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace
{
// Random, so that nobody can guess the name and place something there first.
bool MakePrivateName(const std::string& fileName, std::string& name)
{
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        return false;
    static const char digits[] = "0123456789abcdef";
    name = "." + fileName + ".";
    // Sixteen hex digits, lowest nibble first, use all 64 random bits; e.g. "a.msi" gives
    // ".a.msi." followed by 16 digits.
    for (int i = 0; i < 16; ++i, bits >>= 4)
        name += digits[bits & 0xF];
    return true;
}
} // namespace

CTargetFile::~CTargetFile()
{
    m_file.Reset();
    if (!m_bCommitted && !m_strPrivateName.empty() && m_folder.IsValid())
        ::unlinkat(m_folder.Get(), m_strPrivateName.c_str(), 0);
}

int CTargetFile::Create(int folderFd, const std::string& fileName, mode_t mode)
{
    // The duplicate belongs to this object, so Commit and the destructor still reach the folder
    // after the caller closes its own descriptor.
    m_folder.Reset(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!m_folder.IsValid())
        return errno;
    m_strFileName = fileName;
    int error = EEXIST;
    // Only a name collision (EEXIST) leads to a fresh name, at most 16 times; any other error ends
    // the loop at once.
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt)
    {
        std::string name;
        if (!MakePrivateName(fileName, name))
            return errno;
        int fd = ::openat(m_folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode);
        if (fd >= 0)
        {
            m_file.Reset(fd);
            m_strPrivateName = name;
            return 0;
        }
        error = errno;
    }
    return error;
}

int CTargetFile::Write(const unsigned char* data, std::size_t size)
{
    while (size > 0)
    {
        ssize_t n = ::write(m_file.Get(), data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int CTargetFile::Close()
{
    // Release hands the descriptor over first, so neither a successful nor a failed close is
    // followed by a second close in the destructor.
    if (::close(m_file.Release()) != 0)
        return errno;
    return 0;
}

int CTargetFile::Commit()
{
    if (::renameat(m_folder.Get(), m_strPrivateName.c_str(), m_folder.Get(), m_strFileName.c_str()) != 0)
        return errno;
    m_bCommitted = true;
    return 0;
}
