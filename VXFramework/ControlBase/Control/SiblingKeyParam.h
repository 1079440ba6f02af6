#pragma once

#include "VXFramework/Application/KeyCode.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>

namespace VX
{

class LControl;

// A key offered to the siblings of the control that did not handle it: the key, that control, and
// the index of the sibling that took it (-1 while none did).
class LSiblingKeyParam : public virtual LRefCountedObject
{
public:
    static void Create(RCPtr<LSiblingKeyParam>& out, const KeyCode& key, const RCPtr<LControl>& sender);

    LSiblingKeyParam(const KeyCode& k, const RCPtr<LControl>& s);
    ~LSiblingKeyParam() override;

    KeyCode key;
    RCPtr<LControl> sender;
    int32_t handledBy = -1;
};

} // namespace VX
