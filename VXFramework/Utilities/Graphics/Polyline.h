#pragma once

#include "VXFramework/Utilities/Graphics/GeometryHandle.h"
#include "VXFramework/Utilities/Graphics/Point.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace VX
{

// A list of points with a line width. Renderers that keep a prepared form of it key that form by
// the handle, rebuild it when the changed flag is set, and clear the flag. A copy is a new
// polyline with a handle of its own.
template <class T> class PolylineT
{
public:
    PolylineT() : m_handle(NextGeometryHandle()) {}
    explicit PolylineT(std::vector<PointT<T>> points, T lineWidth = T(1))
        : m_points(std::move(points)), m_lineWidth(lineWidth), m_handle(NextGeometryHandle())
    {
    }
    PolylineT(const PolylineT& other)
        : m_points(other.m_points), m_lineWidth(other.m_lineWidth), m_handle(NextGeometryHandle())
    {
    }
    PolylineT& operator=(const PolylineT& other)
    {
        m_points = other.m_points;
        m_lineWidth = other.m_lineWidth;
        m_changed = true;
        return *this;
    }

    const std::vector<PointT<T>>& GetPoints() const { return m_points; }
    int32_t GetCount() const { return static_cast<int32_t>(m_points.size()); }

    void SetPoints(std::vector<PointT<T>> points)
    {
        m_points = std::move(points);
        m_changed = true;
    }
    void AddPoint(const PointT<T>& point)
    {
        m_points.push_back(point);
        m_changed = true;
    }
    void Clear()
    {
        m_points.clear();
        m_changed = true;
    }

    T GetLineWidth() const { return m_lineWidth; }
    void SetLineWidth(T width) { m_lineWidth = width; }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    int32_t GetHandle() const { return m_handle; }

private:
    std::vector<PointT<T>> m_points;
    T m_lineWidth = T(1);
    bool m_changed = false;
    int32_t m_handle;
};

} // namespace VX
