#include "VXFramework/Utilities/Storage/Path.h"

#include <algorithm>

namespace VX
{

namespace
{

int32_t LastSeparator(const StringT<char16_t, char>& path)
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

StringT<char16_t, char> GetFolderFromPath(const StringT<char16_t, char>& path)
{
    const int32_t separator = LastSeparator(path);
    return separator < 0 ? path : path.Left(separator);
}

StringT<char16_t, char> GetFileNameFromPath(const StringT<char16_t, char>& path)
{
    const int32_t separator = LastSeparator(path);
    if (separator < 0 || separator == path.GetLength() - 1)
        return path;
    return path.Mid(separator + 1);
}

StringT<char16_t, char> GetLongPath(const StringT<char16_t, char>& path)
{
    StringT<char16_t, char> result(path);
    result.ReplaceChars(u"\\", u'/');
    return result;
}

StringT<char16_t, char> SanitizeFileName(const StringT<char16_t, char>& name)
{
    StringT<char16_t, char> result(name);
    result.ReplaceChars(u"\\/:*?\"<>|&;,^()", u'_');
    return result;
}

std::string ToNativePath(const StringT<char16_t, char>& path)
{
    std::string native(path.ToUTF8().GetData());
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string ToNativePath(const char16_t* path)
{
    if (!path)
        return std::string();
    return ToNativePath(StringT<char16_t, char>(path));
}

} // namespace VX
