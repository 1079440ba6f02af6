#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/RCPtrArray.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// A face name, a size in points and style bits (1 bold, 2 italic, 4 underline, 8 strike-out),
// interned in one process-wide registry: every request for the same font yields the same object,
// kept until the program ends. A font asks a renderer once for its line height, ascent and descent.
class LFont : public virtual LRefCountedObject
{
public:
    using String = VX::String;
    using Registry = RCPtrArray<LFont, 1, 0>;

    enum Style : int32_t
    {
        Bold = 1,
        Italic = 2,
        Underline = 4,
        StrikeOut = 8,
    };

    // The registered font with these attributes, made and registered when there is none; returns out.
    static RCPtr<LFont>& GetFont(RCPtr<LFont>& out, const String& name, float size, int32_t style);
    // The index of the most recently registered match (name without regard to letter case, exact
    // size, style), -1 when none.
    static int32_t FindFont(const String& name, float size, int32_t style);
    static Registry& GetRegistry();
    static int32_t GetUniqueID(const ConstRCPtr<LFont>& font);

    LFont(const LFont&) = delete;
    LFont& operator=(const LFont&) = delete;

    // Each fetches the metrics on first use: from the application's renderer, or from the process's
    // measuring renderer while the application has none.
    int32_t GetHeight();
    int32_t GetAscent();
    int32_t GetDescent();

    const String& GetName() const { return m_name; }
    float GetSize() const { return m_size; }
    int32_t GetStyle() const { return m_style; }

    // Removes the font from the registry (0), E_FAIL when it is not there. The registry's reference
    // is an ordinary one, so releasing does not call this and fonts stay registered.
    VXRESULT ReleaseInternalReferences() override;

private:
    LFont(const String& name, float size, int32_t style);

    String m_name;
    float m_size;
    int32_t m_style;
    int32_t m_height = -1;
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    int32_t m_uniqueID;
};

} // namespace VX
