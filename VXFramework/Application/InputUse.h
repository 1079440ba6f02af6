#pragma once

#include <cstdint>

namespace VX
{

// The answer of a key or wheel hook: whether it used the input. NotUsed passes the input on to
// the next one asked.
enum class InputUse : int32_t
{
    BadParameter = -1,
    Used = 0,
    NotUsed = 1,
};

} // namespace VX
