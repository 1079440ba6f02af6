#pragma once

#include <cstddef>
#include <cstdint>

#include "VXFramework/System/DebugOutput.h"

// The engine's lines in the debug log ("-DEBUG_CONSOLE"). Callers ask IsOn (or ShowsExchanges)
// first, so nothing is formatted while nobody reads the log.
namespace EngineLog
{

inline bool IsOn()
{
    return VX::DebugOutput::IsActive();
}

// Level 2: every command and reply in hex.
inline bool ShowsExchanges()
{
    return VX::DebugOutput::IsActive() && VX::DebugOutput::GetLevel() >= 2;
}

// One line, "engine: " and the formatted text.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line: the direction ("out", "in") and the bytes in hex.
void PrintBytes(const char* direction, const uint8_t* bytes, size_t count);

} // namespace EngineLog
