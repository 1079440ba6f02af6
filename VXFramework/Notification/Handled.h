#pragma once

#include <cstdint>

#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

// A notification handler's answer. Any answer but No ends the owner's walk through its handler levels.
enum class Handled : int32_t
{
    No = 0,
    Yes = 1,
};

// The answer as a receiver's result, number for number: S_OK (0) for No, 1 for Yes.
constexpr VXRESULT HandledResult(Handled answer) noexcept
{
    return static_cast<VXRESULT>(answer);
}

} // namespace VX
