/*
 * Holds the font settings and look list that a skin gives a named control, as a reference-counted
 * object made only through Create, which wraps the protected constructor in an RCPtr. The name is
 * fixed at creation. Every other field starts at a default and is changed only through its setter,
 * so a reader of a descriptor that was never configured gets no look list, a non-inherited
 * absolute font size of 0, an empty font name and NoFontStyle.
 */
#pragma once

#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// A control's font and look list as its skin gives them.
class LSkinDescriptor : public virtual LRefCountedObject
{
public:
    // The style value that means no style was given; m_fontStyle holds it until SetFontStyle
    // replaces it.
    static constexpr int32_t NoFontStyle = -1;

    static RCPtr<LSkinDescriptor> Create(const String& name)
    {
        return RCPtr<LSkinDescriptor>(new LSkinDescriptor(name));
    }

    const String& GetName() const { return m_name; }

    const RCPtr<LLookList>& GetLookList() const { return m_lookList; }
    void SetLookList(const RCPtr<LLookList>& lookList) { m_lookList = lookList; }

    bool GetFontInheritsFromParent() const { return m_fontInheritsFromParent; }
    bool GetFontSizeIsRelative() const { return m_fontSizeIsRelative; }
    const String& GetFontName() const { return m_fontName; }
    float GetFontSize() const { return m_fontSize; }
    int32_t GetFontStyle() const { return m_fontStyle; }

    void SetFontInheritsFromParent(bool inherits) { m_fontInheritsFromParent = inherits; }
    void SetFontSizeIsRelative(bool relative) { m_fontSizeIsRelative = relative; }
    void SetFontName(const String& name) { m_fontName = name; }
    void SetFontSize(float size) { m_fontSize = size; }
    void SetFontStyle(int32_t style) { m_fontStyle = style; }

protected:
    // Protected so that outside code gets instances only through Create, already held by an RCPtr.
    explicit LSkinDescriptor(const String& name) : m_name(name) {}

private:
    String m_name;
    RCPtr<LLookList> m_lookList;
    // Defaults: the font is not taken from the parent, and the size is read as absolute, not
    // relative to the parent's.
    bool m_fontInheritsFromParent = false;
    bool m_fontSizeIsRelative = false;
    String m_fontName;
    float m_fontSize = 0.0f;
    int32_t m_fontStyle = NoFontStyle;
};

} // namespace VX
