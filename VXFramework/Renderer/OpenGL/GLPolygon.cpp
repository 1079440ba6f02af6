/*
 * Fills polygons with one process-wide GLU tessellator whose callbacks issue glBegin, glVertex and
 * glEnd directly. Its output therefore goes wherever immediate-mode drawing currently goes. The
 * first constructor to find no tessellator creates and configures it, and later ones reuse it.
 * Vertex coordinates live in one static buffer of doubles shared by every call.
 */
#include "VXFramework/Renderer/OpenGL/GLPolygon.h"

#include "VXFramework/Renderer/OpenGL/GLHeaders.h"

#include <memory>
#include <vector>

namespace VX
{

namespace
{

struct TessDeleter
{
    void operator()(GLUtesselator* tess) const { gluDeleteTess(tess); }
};

std::unique_ptr<GLUtesselator, TessDeleter>& Tessellator()
{
    // Created empty on first call and released through gluDeleteTess when statics are destroyed.
    static std::unique_ptr<GLUtesselator, TessDeleter> tess;
    return tess;
}

std::vector<double>& TessVertexBuffer()
{
    static std::vector<double> buffer;
    return buffer;
}

void APIENTRY TessBegin(GLenum mode)
{
    glBegin(mode);
}

void APIENTRY TessVertex(void* data)
{
    glVertex3dv(static_cast<const GLdouble*>(data));
}

void APIENTRY TessEnd()
{
    glEnd();
}

} // namespace

CGLPolygon::CGLPolygon()
{
    auto& tess = Tessellator();
    // Only construction that finds no tessellator configures one; if gluNewTess fails it stays
    // null and Tessellate does nothing.
    if (tess)
        return;
    tess.reset(gluNewTess());
    if (!tess)
        return;
    // A fixed +z normal gives every outline in the xy plane the same orientation.
    gluTessNormal(tess.get(), 0, 0, 1);
    gluTessProperty(tess.get(), GLU_TESS_TOLERANCE, 1.0);
    gluTessCallback(tess.get(), GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&TessBegin));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&TessVertex));
    gluTessCallback(tess.get(), GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&TessEnd));
}

void CGLPolygon::Tessellate(const PolylineT<float>& polyline)
{
    GLUtesselator* tess = Tessellator().get();
    if (!tess)
        return;
    const std::vector<PointT<float>>& points = polyline.GetPoints();
    std::vector<double>& buffer = TessVertexBuffer();
    // Grown before the first vertex: GLU keeps the addresses until the polygon ends.
    if (buffer.size() < points.size() * 3)
        buffer.resize(points.size() * 3, 0.0);
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    gluTessBeginPolygon(tess, buffer.data());
    gluTessBeginContour(tess);
    for (size_t i = 0; i < points.size(); ++i)
    {
        double* vertex = &buffer[i * 3];
        vertex[0] = points[i].x;
        vertex[1] = points[i].y;
        vertex[2] = 0.0;
        // The same address is passed as coordinates and as vertex data, so TessVertex receives the
        // x, y, z triple.
        gluTessVertex(tess, vertex, vertex);
    }
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
}

size_t CGLPolygon::GetVertexBufferSize()
{
    return TessVertexBuffer().size();
}

} // namespace VX
