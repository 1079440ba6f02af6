/*
 * Writes the engine's lines to the debug log, each starting with "engine: ". Print formats into a
 * 512-byte buffer, so longer text is cut short; PrintBytes writes a direction followed by the
 * bytes in hex.
 */
#include "Engine/EngineLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "VXFramework/Utilities/Storage/Hex.h"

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
    VX::DebugOutput::Print(std::string("engine: ") + direction + " " + VX::HexBytes(bytes, count) + "\n");
}

} // namespace EngineLog
