#pragma once

#include "VXFramework/Platform/Trust/FileDescriptor.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

// A file written under a fresh private name and renamed into place once complete: nobody sees a
// half-written file, and a link already at the final name is replaced, never followed. A file
// that is never committed is removed.
class CTargetFile
{
public:
    CTargetFile() = default;
    ~CTargetFile();
    CTargetFile(const CTargetFile&) = delete;
    CTargetFile& operator=(const CTargetFile&) = delete;

    // Creates the private file in the folder. 0 or an errno value.
    int Create(int folderFd, const std::string& fileName, mode_t mode);
    // Writes all of the bytes. 0 or an errno value.
    int Write(const unsigned char* data, std::size_t size);
    // 0 or an errno value.
    int Close();
    // Gives the closed file its final name, replacing what was there. 0 or an errno value.
    int Commit();

private:
    CFileDescriptor m_folder;
    CFileDescriptor m_file;
    std::string m_strPrivateName;
    std::string m_strFileName;
    bool m_bCommitted = false;
};
