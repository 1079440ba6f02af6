/*
 * Keeps a copy of the presented pixels and the rectangle list of each Present call. Present cuts
 * each rectangle to both the source image and the surface, flags any rectangle it had to cut or
 * drop, and copies the rows that remain. SetSize resets every pixel to 0.
 */
#include "VXFramework/Renderer/RecordingWindowSurface.h"

#include <algorithm>

namespace VX
{

LRecordingWindowSurface::LRecordingWindowSurface(const PointT<int32_t>& size)
{
    SetSize(size);
}

void LRecordingWindowSurface::SetSize(const PointT<int32_t>& size)
{
    // Negative sizes clamp to 0, which leaves the buffer empty so every GetPixel returns 0.
    m_size = PointT<int32_t>(std::max(size.x, 0), std::max(size.y, 0));
    m_pixels.assign(size_t(m_size.x) * size_t(m_size.y), 0u);
}

void LRecordingWindowSurface::Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                                      const RectT<int32_t>* rects, int32_t count)
{
    // The list is kept whole, cut or not; a negative count records an empty presentation.
    std::vector<RectT<int32_t>> shown(rects, rects + std::max(count, 0));
    const RectT<int32_t> limit(0, 0, std::min(width, m_size.x), std::min(height, m_size.y));
    for (const RectT<int32_t>& rect : shown)
    {
        RectT<int32_t> r;
        const bool any = RectT<int32_t>::Intersect(r, rect, limit);
        // For example, rect (90,0,20,10) against a 100-wide limit becomes (90,0,10,10), which is
        // unequal, so it is flagged.
        if (!any || !(r == rect))
            m_outOfBounds = true;
        if (!any)
            continue;
        for (int32_t y = r.y; y < r.y + r.height; ++y)
        {
            // The stride is in bytes, so rows are stepped as bytes before being read as pixels.
            const auto* row = reinterpret_cast<const uint32_t*>(
                reinterpret_cast<const unsigned char*>(pixels) + size_t(y) * size_t(stride));
            std::copy_n(row + r.x, r.width,
                        m_pixels.begin() + ptrdiff_t(size_t(y) * size_t(m_size.x) + size_t(r.x)));
        }
    }
    m_presentations.push_back(std::move(shown));
}

uint32_t LRecordingWindowSurface::GetPixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_size.x || y >= m_size.y)
        return 0;
    return m_pixels[size_t(y) * size_t(m_size.x) + size_t(x)];
}

} // namespace VX
