#pragma once

#include <cstdint>

namespace VX
{

// The outcome of one drawing-library call, kept as the "last status" of an image or a surface.
// Drawing goes on after a failure; only operations with a result code report it.
enum class GraphicsStatus : int32_t
{
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    WrongState = 8,
};

} // namespace VX
