#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"

#include <cstdint>

namespace VX
{

// A block of display lists, made on the first BeginList and deleted with the object. Needs the GL
// context current.
class LGLDisplayList : public virtual LRefCountedObject
{
public:
    // Null for a count of 0 or less.
    static RCPtr<LGLDisplayList> Create(int32_t count);
    LGLDisplayList(const LGLDisplayList&) = delete;
    LGLDisplayList& operator=(const LGLDisplayList&) = delete;
    ~LGLDisplayList() override;

    // Starts compiling list index; E_FAIL when no lists can be had.
    VXRESULT BeginList(int32_t index);
    VXRESULT EndList();
    // Calls lists first .. first + count - 1; E_INVALIDARG beyond the block, E_FAIL without lists.
    VXRESULT Call(int32_t first, int32_t count);

    int32_t GetBase() const { return m_base; }
    int32_t GetCount() const { return m_count; }

private:
    explicit LGLDisplayList(int32_t count) : m_count(count) {}

    int32_t m_base = -1;
    int32_t m_count;
};

} // namespace VX
