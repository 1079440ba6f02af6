/*
 * Splits and rewrites UTF-16 paths. LastSeparator scans back from the end for either separator and
 * gives -1 when there is none; the folder and file-name functions cut the path at that index. The
 * other functions only replace characters.
 */
#include "VXFramework/Utilities/Storage/Path.h"

#include <algorithm>

namespace VX
{

namespace
{

int32_t LastSeparator(const String& path)
{
    const char16_t* data = path.GetData();
    for (int32_t i = path.GetLength() - 1; i >= 0; --i)
    {
        if (data[i] == u'/' || data[i] == u'\\')
            return i;
    }
    return -1;
}

} // namespace

String GetFolderFromPath(const String& path)
{
    const int32_t separator = LastSeparator(path);
    // For "a/b/c.txt" the separator is at 3 and the folder is "a/b"; "/x" gives an empty folder.
    return separator < 0 ? path : path.Left(separator);
}

String GetFileNameFromPath(const String& path)
{
    const int32_t separator = LastSeparator(path);
    // "a/b/" has its separator last, so the whole "a/b/" is returned, not an empty name.
    if (separator < 0 || separator == path.GetLength() - 1)
        return path;
    return path.Mid(separator + 1);
}

String GetLongPath(const String& path)
{
    String result(path);
    result.ReplaceChars(u"\\", u'/');
    return result;
}

String SanitizeFileName(const String& name)
{
    String result(name);
    result.ReplaceChars(u"\\/:*?\"<>|&;,^()", u'_');
    return result;
}

std::string ToNativePath(const String& path)
{
    // The text is converted to UTF-8 first, and only then is each single-byte backslash replaced.
    std::string native(path.ToUTF8().GetData());
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string ToNativePath(const char16_t* path)
{
    if (!path)
        return std::string();
    return ToNativePath(String(path));
}

} // namespace VX
