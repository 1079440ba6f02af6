#pragma once

#include "VXFramework/Application/KeyCode.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/RCPtrArray.h"

namespace VX
{

// The payload of key events and shortcut commands: the key, its press state and the controls the
// key has passed through on its way (held as counted objects; the control layer puts its controls
// there).
class LKeyParam : public virtual LRefCountedObject
{
public:
    static void Create(RCPtr<LKeyParam>& out, const KeyCode& key, int32_t pressState);

    LKeyParam(const KeyCode& k, int32_t state) : key(k), pressState(state) {}

    // The key's stored form.
    String ToString() const override;

    KeyCode key;
    int32_t pressState = 0;
    // A typed character beyond U+FFFF comes whole: the key holds its first UTF-16 unit and this
    // its second; 0 for every other key.
    char16_t trailSurrogate = 0;
    RCPtrArray<LRefCountedObject, 1, 0> route;
};

} // namespace VX
