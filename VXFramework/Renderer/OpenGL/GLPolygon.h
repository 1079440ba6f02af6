#pragma once

#include "VXFramework/Utilities/Graphics/Polyline.h"

#include <cstddef>

namespace VX
{

// Fills polygons through the GLU tessellator (odd winding, no new vertices at crossings, so a
// self-intersecting outline is not filled). One tessellator and one vertex buffer serve every
// polygon; the buffer only grows. Needs the GL context current.
class CGLPolygon
{
public:
    CGLPolygon();
    virtual ~CGLPolygon() = default;

    // Draws the triangles (or compiles them into the display list being built).
    void Tessellate(const PolylineT<float>& polyline);

    // The shared vertex buffer's size in doubles.
    static size_t GetVertexBufferSize();
};

} // namespace VX
