#pragma once

#include "VXFramework/Utilities/Storage/String.h"

#include <string>

namespace VX
{

// Paths are UTF-16 strings. Both "/" and "\" are separators on input; the system sees "/".

// The text before the last separator; a path without one is returned whole.
StringT<char16_t, char> GetFolderFromPath(const StringT<char16_t, char>& path);

// The text after the last separator. A path without one, or one that ends in a separator, is
// returned whole.
StringT<char16_t, char> GetFileNameFromPath(const StringT<char16_t, char>& path);

// The long form of a path. There are no short names here, so this is the path with "/" as its
// separator, whether or not it exists.
StringT<char16_t, char> GetLongPath(const StringT<char16_t, char>& path);

// A copy in which each character that is unsafe in a file or folder name becomes "_".
StringT<char16_t, char> SanitizeFileName(const StringT<char16_t, char>& name);

// The UTF-8 form of a path for system calls, with every "\" turned into "/".
std::string ToNativePath(const StringT<char16_t, char>& path);
std::string ToNativePath(const char16_t* path);

} // namespace VX
