#pragma once

#include "VXFramework/Utilities/Storage/String.h"

#include <string>

namespace VX
{

// Paths are UTF-16 strings. Both "/" and "\" are separators on input; the system sees "/".

// The text before the last separator; a path without one is returned whole.
String GetFolderFromPath(const String& path);

// The text after the last separator. A path without one, or one that ends in a separator, is
// returned whole.
String GetFileNameFromPath(const String& path);

// The long form of a path. There are no short names here, so this is the path with "/" as its
// separator, whether or not it exists.
String GetLongPath(const String& path);

// A copy in which each character that is unsafe in a file or folder name becomes "_".
String SanitizeFileName(const String& name);

// The UTF-8 form of a path for system calls, with every "\" turned into "/".
std::string ToNativePath(const String& path);
std::string ToNativePath(const char16_t* path);

} // namespace VX
