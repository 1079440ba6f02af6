#include "VXFramework/Utilities/Storage/Folder.h"

#include "VXFramework/Utilities/Storage/Path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VX
{

namespace
{

constexpr mode_t FolderMode = 0777; // narrowed by the process umask

bool StatPath(const std::string& native, struct stat& status)
{
    return !native.empty() && ::stat(native.c_str(), &status) == 0;
}

bool Exists(const std::string& native)
{
    return !native.empty() && ::access(native.c_str(), F_OK) == 0;
}

// An entry is a folder when the listing says so, or, when it cannot tell, when its target is one.
bool IsFolderEntry(int folderDescriptor, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return false;
    struct stat status;
    return ::fstatat(folderDescriptor, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// A name whose bytes are not UTF-8 has no UTF-16 form, so it cannot be handed out as a path.
bool IsRepresentable(const std::string& name)
{
    const String wide(name.c_str());
    return name == wide.ToUTF8().GetData();
}

} // namespace

bool FileExists(const String& path)
{
    struct stat status;
    return StatPath(ToNativePath(path), status) && !S_ISDIR(status.st_mode);
}

bool FolderExists(const String& path)
{
    std::string native = ToNativePath(path);
    if (native.size() > 1 && native.back() == '/')
        native.pop_back();
    struct stat status;
    return StatPath(native, status) && S_ISDIR(status.st_mode);
}

VXRESULT EnsureFolderExists(const String& path)
{
    struct stat status;
    if (StatPath(ToNativePath(path), status))
        return S_ISDIR(status.st_mode) ? S_FALSE : E_FAIL;
    return CreateFolderPath(path.GetData(), false) ? S_OK : E_FAIL;
}

bool CreateFolderPath(const char16_t* path, bool parentOnly)
{
    const std::string native = ToNativePath(path);
    size_t last = std::string::npos;
    for (size_t i = 1; i < native.size(); ++i)
    {
        if (native[i] != '/')
            continue;
        last = i;
        ::mkdir(native.substr(0, i).c_str(), FolderMode);
    }
    if (!parentOnly)
    {
        ::mkdir(native.c_str(), FolderMode);
        return Exists(native);
    }
    // No separator, or only a leading one whose parent is the root: the parent exists.
    if (last == std::string::npos)
        return true;
    return Exists(native.substr(0, last));
}

int32_t GetFilesInFolder(const String& folder, const String& pattern, Array<String>& out)
{
    out.RemoveAll();
    if (!FolderExists(folder))
        return E_NOTIMPL;

    DIR* listing = ::opendir(ToNativePath(folder).c_str());
    if (!listing)
        return E_FAIL;

    const std::string match = pattern.ToUTF8().GetData();
    std::vector<std::string> names;
    bool failed = false;
    for (;;)
    {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry)
        {
            failed = errno != 0;
            break;
        }
        // Patterns come in the "\"-free form of the other system: no escapes.
        if (::fnmatch(match.c_str(), entry->d_name, FNM_NOESCAPE) != 0)
            continue;
        if (IsFolderEntry(::dirfd(listing), *entry))
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(listing);

    std::sort(names.begin(), names.end());
    const String prefix = folder + String(u"/");
    for (const std::string& name : names)
    {
        if (IsRepresentable(name))
            out.Add(prefix + String(name.c_str()));
    }
    return failed ? E_FAIL : out.GetCount();
}

} // namespace VX
