// A framework string as UTF-8, for comparing it with std::string.
#pragma once

#include <string>

#include "VXFramework/Utilities/Storage/String.h"

namespace TestSupport
{

inline std::string Utf8(const VX::String& text)
{
    const VX::StringUTF8 narrow = text.ToUTF8();
    return std::string(narrow.GetData(), size_t(narrow.GetLength()));
}

} // namespace TestSupport
