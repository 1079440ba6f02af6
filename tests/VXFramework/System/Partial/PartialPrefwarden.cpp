// A settings library that exports only three of the fifteen functions, so the proxy's handling
// of a partial library can be tested. GetIniValueStr always asks for a bigger buffer first.
#include "Prefwarden/Prefwarden.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
std::string storedText(3000, 'x');
}

int32_t OpenIniFile(const char*, const char*, const char*, int32_t* handle)
{
    *handle = 7;
    return 0;
}

int32_t SetIniValueStr(int32_t, const char*, const char* text)
{
    storedText = text ? text : "";
    return 0;
}

int32_t GetIniValueStr(int32_t, const char*, const char*, char* buffer, int32_t size, int32_t* needed)
{
    const int32_t wanted = static_cast<int32_t>(storedText.size() + 1);
    *needed = wanted;
    if (size < wanted)
    {
        if (buffer && size > 0)
            buffer[0] = 0;
        return PW_E_BUFFER;
    }
    std::memcpy(buffer, storedText.c_str(), storedText.size() + 1);
    return 0;
}
