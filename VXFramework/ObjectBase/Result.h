#pragma once

#include <cstdint>

namespace VX
{

// Result codes: 0 success, 1 success with nothing done, negative values are failures.
using VXRESULT = int32_t;

constexpr VXRESULT S_OK = 0;
constexpr VXRESULT S_FALSE = 1;
constexpr VXRESULT E_FAIL = static_cast<VXRESULT>(0x80004005u);
constexpr VXRESULT E_INVALIDARG = static_cast<VXRESULT>(0x80070057u);
constexpr VXRESULT E_NOTIMPL = static_cast<VXRESULT>(0x80004001u);
constexpr VXRESULT E_ABORT = static_cast<VXRESULT>(0x80004004u);
constexpr VXRESULT E_OUTOFMEMORY = static_cast<VXRESULT>(0x8007000Eu);

// Wait results and the time limit meaning "no limit".
constexpr uint32_t INFINITE = 0xFFFFFFFFu;
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_TIMEOUT = 0x102;

constexpr bool FAILED(VXRESULT code) noexcept
{
    return code < 0;
}

constexpr bool SUCCEEDED(VXRESULT code) noexcept
{
    return code >= 0;
}

} // namespace VX
