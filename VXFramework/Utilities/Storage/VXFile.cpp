/*
 * Wraps a POSIX file descriptor in a reference-counted holder, so that copies of a File share one
 * open file. Open builds the path, opens the descriptor and refuses folders. Read, Write, Seek and
 * GetLength then work on the shared descriptor, and Read and Write first move it to the given
 * offset when one is passed. Close releases the descriptor only from its last holder and removes
 * the file when it was opened for deletion; assignment and the destructor both go through Close.
 * Counts and positions are kept within 32 signed bits throughout.
 */
#include "VXFramework/Utilities/Storage/VXFile.h"

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Utilities/Storage/Path.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VX
{

File::File(const String& folder, const String& name, uint32_t flags) : m_flags(flags)
{
    // The result of Open is dropped, so a file that cannot be opened leaves this File not open,
    // and callers test IsOpen.
    Open(folder, name, flags);
}

File& File::operator=(const File& other)
{
    if (this != &other)
    {
        // This File's own descriptor is released first, and closed only if this File was its last
        // holder, before it shares the other's.
        Close();
        m_descriptor = other.m_descriptor;
        m_name = other.m_name;
        m_path = other.m_path;
        m_flags = other.m_flags;
    }
    return *this;
}

File::~File()
{
    Close();
}

VXRESULT File::Open(const String& folder, const String& name, uint32_t flags)
{
    // An open File is never reopened, even when given another path or other flags.
    if (m_descriptor)
        return S_FALSE;
    if (!name.IsEmpty())
    {
        m_name = name;
        // Example: folder u"/data" and name u"log.txt" give /data/log.txt. With an empty name, the
        // folder string itself is the path.
        m_path = folder + String(u"/") + name;
    }
    else if (folder.IsEmpty())
    {
        VX_THROW(std::runtime_error, "invalid pathname");
    }
    else
    {
        m_path = folder;
    }
    m_flags = flags;

    // O_CLOEXEC keeps the descriptor out of programs started through exec.
    int mode = O_CLOEXEC | ((flags & FileOpenWrite) ? O_RDWR : O_RDONLY);
    if (flags & FileOpenCreate)
    {
        mode |= O_CREAT;
        if (flags & FileOpenExclusive)
            mode |= O_EXCL;
    }
    const std::string native = ToNativePath(m_path);
    // open is retried while a signal interrupts it. Mode 0666, less the process umask, applies
    // only when O_CREAT makes the file.
    int descriptor;
    do
        descriptor = ::open(native.c_str(), mode, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return E_FAIL;

    // A folder opens read-only here, but it is no file to read.
    struct stat status;
    // A failed fstat is handled like a folder: the descriptor is closed, so nothing is left open.
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode))
    {
        ::close(descriptor);
        return E_FAIL;
    }
    m_descriptor = LHolder<int>::Create(descriptor);
    return S_OK;
}

VXRESULT File::Close()
{
    // While a copy still holds the descriptor, Close leaves it open and only returns.
    if (!m_descriptor || m_descriptor->GetRefCount() != 1)
        return S_OK;
    // close is not retried on EINTR: the descriptor is released either way.
    ::close(m_descriptor->Value());
    // The removal follows the close and uses the stored path, so it removes whatever lies at that
    // path by then.
    if (m_flags & FileOpenDeleteOnClose)
        ::unlink(ToNativePath(m_path).c_str());
    m_descriptor = nullptr;
    return S_OK;
}

int32_t File::Read(void* buffer, uint32_t length, int32_t offset)
{
    const int descriptor = Descriptor();
    if (descriptor < 0)
        VX_THROW(std::runtime_error, "read");
    // An offset of -1 reads from the current position. Any other offset must be reached exactly,
    // or the call throws before reading anything.
    if (offset != -1 && ::lseek(descriptor, offset, SEEK_SET) != off_t(offset))
        VX_THROW(std::runtime_error, "lseek");

    // The count is reported in 32 bits.
    const size_t wanted = length > uint32_t(INT32_MAX) ? size_t(INT32_MAX) : size_t(length);
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    // Example: length 0xFFFFFFFF asks for at most 2147483647 bytes. The loop retries interrupted
    // reads and ends early only at end of file, where read returns 0.
    while (done < wanted)
    {
        const ssize_t got = ::read(descriptor, out + done, wanted - done);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            VX_THROW(std::runtime_error, "read");
        }
        if (got == 0)
            break;
        done += size_t(got);
    }
    return int32_t(done);
}

int32_t File::Write(const void* buffer, uint32_t length, int32_t offset)
{
    // The write flag is tested before the descriptor, so a read-only File throws even when it is
    // open.
    if (!(m_flags & FileOpenWrite))
        VX_THROW(std::runtime_error, "file is read only");
    const int descriptor = Descriptor();
    if (descriptor < 0)
        VX_THROW(std::runtime_error, "write");
    if (offset != -1 && ::lseek(descriptor, offset, SEEK_SET) != off_t(offset))
        VX_THROW(std::runtime_error, "lseek");

    const size_t wanted = length > uint32_t(INT32_MAX) ? size_t(INT32_MAX) : size_t(length);
    const auto* in = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    // A short write is continued, so that nothing is silently left out.
    while (done < wanted)
    {
        const ssize_t put = ::write(descriptor, in + done, wanted - done);
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            VX_THROW(std::runtime_error, "write");
        }
        done += size_t(put);
    }
    return int32_t(done);
}

int32_t File::Seek(int32_t offset, int32_t origin)
{
    const int descriptor = Descriptor();
    // Only the three classic origins: the system has further ones (holes, data) under other values.
    if (descriptor < 0 || origin < SEEK_SET || origin > SEEK_END)
        return -1;
    // A position is reported only when it fits in 32 signed bits; otherwise -1 is returned, as for
    // any failure.
    const off_t position = ::lseek(descriptor, offset, origin);
    if (position < 0 || position > off_t(INT32_MAX))
        return -1;
    return int32_t(position);
}

int32_t File::GetLength()
{
    const int descriptor = Descriptor();
    // A File that is not open gives 0 instead of throwing, unlike Read and Write.
    if (descriptor < 0)
        return 0;
    struct stat status;
    // A size beyond 32 bits cannot be reported: fail rather than answer a wrapped length.
    if (::fstat(descriptor, &status) != 0 || status.st_size > off_t(INT32_MAX))
        VX_THROW(std::runtime_error, "fstat");
    return int32_t(status.st_size);
}

} // namespace VX
