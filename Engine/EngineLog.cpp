#include "Engine/EngineLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace EngineLog
{

void Print(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    VX::DebugOutput::Print(std::string("engine: ") + text + "\n");
}

void PrintBytes(const char* direction, const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string line = std::string("engine: ") + direction + " ";
    for (size_t i = 0; i < count; ++i)
    {
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 15];
    }
    line += '\n';
    VX::DebugOutput::Print(line);
}

} // namespace EngineLog
