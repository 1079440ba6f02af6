#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// Bits of the open flags of a File.
enum FileOpenFlags : uint32_t
{
    FileOpenRead = 0x10000,           // every caller passes it; opening does not test it
    FileOpenWrite = 0x20000,          // read and write; without it, read only
    FileOpenExclusive = 0x40000,      // with FileOpenCreate: fail when the file exists
    FileOpenCreate = 0x80000,         // create the file when it does not exist
    FileOpenDeleteOnClose = 0x100000, // remove the file when its descriptor is closed
};

// A file descriptor that reports read and write failures as Exception<std::runtime_error>.
// Copies share the descriptor; the last holder closes it (and removes the file when asked).
class File
{
public:
    // Opens folder + "/" + name (or folder alone when name is empty). A file that cannot be
    // opened makes a File that is not open; an empty path throws.
    File(const String& folder, const String& name, uint32_t flags);
    File(const File& other) = default;
    File& operator=(const File& other);
    virtual ~File();

    // 1 when already open, 0 when opened, E_FAIL when the file could not be opened.
    virtual VXRESULT Open(const String& folder, const String& name, uint32_t flags);
    // Closes the descriptor when this File is its last holder; always 0.
    virtual VXRESULT Close();
    // Reads at offset (-1: the current position); returns the bytes read, fewer at the end.
    virtual int32_t Read(void* buffer, uint32_t length, int32_t offset);
    // Writes at offset (-1: the current position); returns the bytes written.
    virtual int32_t Write(const void* buffer, uint32_t length, int32_t offset);
    // The new position, or -1 (origin 0: start, 1: current position, 2: end). Throws nothing.
    virtual int32_t Seek(int32_t offset, int32_t origin);

    // The size in bytes; 0 when the file is not open.
    int32_t GetLength();

    bool IsOpen() const { return bool(m_descriptor); }
    const String& GetName() const { return m_name; }
    const String& GetPath() const { return m_path; }
    uint32_t GetFlags() const { return m_flags; }

private:
    int Descriptor() const { return m_descriptor ? m_descriptor->Value() : -1; }

    RCPtr<LHolder<int>> m_descriptor;
    String m_name;
    String m_path;
    uint32_t m_flags;
};

} // namespace VX
