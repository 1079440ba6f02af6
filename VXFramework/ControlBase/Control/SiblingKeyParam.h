#pragma once

#include "VXFramework/Application/KeyCode.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>

namespace VX
{

class LControl;

// A key offered to the siblings of the control that did not handle it: the key, that control, and
// whether a receiver has used it.
class LSiblingKeyParam : public virtual LRefCountedObject
{
public:
    static void Create(RCPtr<LSiblingKeyParam>& out, const KeyCode& key, const RCPtr<LControl>& sender);

    LSiblingKeyParam(const KeyCode& k, const RCPtr<LControl>& s);
    ~LSiblingKeyParam() override;

    KeyCode key;
    RCPtr<LControl> sender;
    // handledBy's values: no receiver has used the key yet, or one has.
    static constexpr int32_t NotUsedYet = -1;
    static constexpr int32_t UsedByAReceiver = 0;
    int32_t handledBy = NotUsedYet;
};

} // namespace VX
