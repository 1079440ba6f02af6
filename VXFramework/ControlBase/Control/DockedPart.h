/*
 * Holds one visual part together with where a look docks it. The geometry records which of the
 * four edge offsets are given as bit flags, plus an optional fixed width and height. Objects come
 * only from Create as counted pointers, and the part and geometry are fixed at construction and
 * read back through getters.
 */
#pragma once

#include "VXFramework/ControlBase/Skin/VisualPartDescriptor.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>

namespace VX
{

// Where a look places one part: the offsets that are given (flags), and a fixed width or height.
struct DockedPartGeometry
{
    // Flags are combined bitwise; AllOffsets is Left | Top | Right | Bottom.
    enum OffsetFlag : int32_t
    {
        Left = 1,
        Top = 2,
        Right = 4,
        Bottom = 8,
        AllOffsets = 15,
    };

    // OffsetFlag bits naming which offsets are given; 0 means none.
    int32_t offsetFlags = 0;
    int32_t offsetLeft = 0;
    int32_t offsetTop = 0;
    int32_t offsetRight = 0;
    int32_t offsetBottom = 0;
    // width holds a fixed width only when hasWidth is set; hasHeight does the same for height.
    bool hasWidth = false;
    int32_t width = 0;
    bool hasHeight = false;
    int32_t height = 0;
};

// A visual part placed in a look.
class LDockedPart : public virtual LRefCountedObject
{
public:
    static RCPtr<LDockedPart> Create(const RCPtr<LVisualPartDescriptor>& part,
                                     const DockedPartGeometry& geometry)
    {
        return RCPtr<LDockedPart>(new LDockedPart(part, geometry));
    }

    const RCPtr<LVisualPartDescriptor>& GetPart() const { return m_part; }
    const DockedPartGeometry& GetGeometry() const { return m_geometry; }
    int32_t GetOffsetFlags() const { return m_geometry.offsetFlags; }
    int32_t GetOffsetLeft() const { return m_geometry.offsetLeft; }
    int32_t GetOffsetTop() const { return m_geometry.offsetTop; }
    int32_t GetOffsetRight() const { return m_geometry.offsetRight; }
    int32_t GetOffsetBottom() const { return m_geometry.offsetBottom; }
    bool HasWidth() const { return m_geometry.hasWidth; }
    int32_t GetWidth() const { return m_geometry.width; }
    bool HasHeight() const { return m_geometry.hasHeight; }
    int32_t GetHeight() const { return m_geometry.height; }

protected:
    // Protected, so objects are made through Create (or by subclasses) and start out owned by a
    // counted pointer.
    LDockedPart(const RCPtr<LVisualPartDescriptor>& part, const DockedPartGeometry& geometry)
        : m_part(part), m_geometry(geometry)
    {
    }

private:
    RCPtr<LVisualPartDescriptor> m_part;
    DockedPartGeometry m_geometry;
};

} // namespace VX
