#pragma once

#include <cstdint>

#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

// Where the clipboard sends the edit commands: the control with the keyboard focus in the active
// window, when it takes edit commands. The root-window layer implements it.
class IEditRouter
{
public:
    virtual ~IEditRouter() = default;
    // False without an active window, focus control or edit target.
    virtual bool CanPerformEdit(int32_t operation) = 0;
    // 1 when nothing was done; else the target's result.
    virtual VXRESULT PerformEdit(int32_t operation) = 0;
};

} // namespace VX
