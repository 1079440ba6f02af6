#pragma once

#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/Array.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// File-system tests and folder helpers. Paths are UTF-16; "/" and "\" both separate. None of
// these throw: they report through their results.

// True when path names an existing entry that is not a folder.
bool FileExists(const String& path);

// True when path names a folder. One trailing separator is ignored.
bool FolderExists(const String& path);

// 1 when the folder already exists, E_FAIL when a file is in its place, else 0 when the folder
// and every missing parent could be created, E_FAIL when not.
VXRESULT EnsureFolderExists(const String& path);

// Creates every folder named by a prefix of path that ends before a separator (errors ignored).
// With parentOnly false it then creates path itself and answers whether path exists; with
// parentOnly true it answers whether the parent of path exists (true without a separator).
bool CreateFolderPath(const char16_t* path, bool parentOnly);

// Lists the entries of folder that match pattern ("*", "*.ttf"...) and are not folders, as
// folder + "/" + name, sorted by name. Returns their count; E_NOTIMPL when the folder does not
// exist, E_FAIL when it cannot be read (out then keeps what was found).
int32_t GetFilesInFolder(const String& folder, const String& pattern, Array<String>& out);

} // namespace VX
