#pragma once

#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Skin/VisualPartDescriptor.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/RCPtrArray.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// Where a look puts its text: each edge relative to the look's size plus pixels, and the
// alignment inside that rectangle.
struct TextPlacement
{
    float leftRel = 0.0f;
    int32_t leftAbs = 0;
    float rightRel = 0.0f;
    int32_t rightAbs = 0;
    float hAlign = 0.0f;
    float topRel = 0.0f;
    int32_t topAbs = 0;
    float bottomRel = 0.0f;
    int32_t bottomAbs = 0;
    float vAlign = 0.0f;
};

// One look of the skin: a client part, the parts docked around it, and the text placement.
class LLookDescriptor : public virtual LRefCountedObject
{
public:
    static RCPtr<LLookDescriptor> Create(const String& name)
    {
        return RCPtr<LLookDescriptor>(new LLookDescriptor(name));
    }

    const String& GetName() const { return m_name; }

    const RCPtr<LDockedPart>& GetClientPart() const { return m_clientPart; }
    void SetClientPart(const RCPtr<LDockedPart>& part) { m_clientPart = part; }

    const RCPtrArray<LDockedPart>& GetNonClientParts() const { return m_nonClientParts; }
    void AddNonClientPart(const RCPtr<LDockedPart>& part) { m_nonClientParts.Add(part); }

    bool HasTextPlacement() const { return m_hasTextPlacement; }
    const TextPlacement& GetTextPlacement() const { return m_textPlacement; }
    const RCPtr<LVisualPartDescriptor>& GetTextForegroundPart() const { return m_textForegroundPart; }
    void SetTextPlacement(const TextPlacement& placement, const RCPtr<LVisualPartDescriptor>& foreground)
    {
        m_textPlacement = placement;
        m_textForegroundPart = foreground;
        m_hasTextPlacement = true;
    }

protected:
    explicit LLookDescriptor(const String& name) : m_name(name) {}

private:
    String m_name;
    RCPtr<LDockedPart> m_clientPart;
    RCPtrArray<LDockedPart> m_nonClientParts;
    bool m_hasTextPlacement = false;
    TextPlacement m_textPlacement;
    RCPtr<LVisualPartDescriptor> m_textForegroundPart;
};

// The looks of one control, indexed by the control's state; entries may be empty.
using LLookList = LRCPtrArray<LLookDescriptor, 1, 0>;

inline RCPtr<LLookList> CreateLookList(uint32_t count)
{
    return RCPtr<LLookList>(new LLookList(count));
}

} // namespace VX
