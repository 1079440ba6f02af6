#pragma once

#include "VXFramework/Utilities/Graphics/GeometryHandle.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <cstdint>
#include <vector>

namespace VX
{

// Rectangles, each with its packed ARGB colour, drawn with one scale per axis. The handle and the
// changed flag serve the renderers' caches as for PolylineT. A copy gets a handle of its own.
template <class T> class ColorRectListT
{
public:
    ColorRectListT() : m_handle(NextGeometryHandle()) {}
    ColorRectListT(const ColorRectListT& other)
        : m_rects(other.m_rects), m_colors(other.m_colors), m_scaleX(other.m_scaleX),
          m_scaleY(other.m_scaleY), m_handle(NextGeometryHandle())
    {
    }
    ColorRectListT& operator=(const ColorRectListT& other)
    {
        m_rects = other.m_rects;
        m_colors = other.m_colors;
        m_scaleX = other.m_scaleX;
        m_scaleY = other.m_scaleY;
        m_changed = true;
        return *this;
    }

    void Add(const RectT<T>& rect, uint32_t argb)
    {
        m_rects.push_back(rect);
        m_colors.push_back(argb);
        m_changed = true;
    }
    void Clear()
    {
        m_rects.clear();
        m_colors.clear();
        m_changed = true;
    }

    int32_t GetCount() const { return static_cast<int32_t>(m_rects.size()); }
    const RectT<T>& GetRect(int32_t index) const { return m_rects[size_t(index)]; }
    uint32_t GetColor(int32_t index) const { return m_colors[size_t(index)]; }

    T GetScaleX() const { return m_scaleX; }
    T GetScaleY() const { return m_scaleY; }
    void SetScale(T x, T y)
    {
        m_scaleX = x;
        m_scaleY = y;
        m_changed = true;
    }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    int32_t GetHandle() const { return m_handle; }

private:
    std::vector<RectT<T>> m_rects;
    std::vector<uint32_t> m_colors;
    T m_scaleX = T(1);
    T m_scaleY = T(1);
    bool m_changed = false;
    int32_t m_handle;
};

} // namespace VX
