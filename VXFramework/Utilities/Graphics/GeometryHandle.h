#pragma once

#include <atomic>
#include <cstdint>

namespace VX
{

// A new handle for a geometry object (polyline, rectangle list), unique while the program runs.
// The renderers key their geometry caches with it and hash bits 4 to 11, so handles step by 16.
inline int32_t NextGeometryHandle()
{
    static std::atomic<uint32_t> counter{0};
    return static_cast<int32_t>(counter.fetch_add(16, std::memory_order_relaxed) + 16);
}

} // namespace VX
