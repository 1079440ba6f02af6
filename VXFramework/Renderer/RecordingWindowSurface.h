#pragma once

#include "VXFramework/Utilities/Graphics/WindowSurface.h"

#include <cstdint>
#include <vector>

namespace VX
{

// A window surface for tests: it keeps the pixels presented to it and the rectangles of every
// presentation, and notes rectangles that would reach outside the image or itself.
class LRecordingWindowSurface : public IWindowSurface
{
public:
    explicit LRecordingWindowSurface(const PointT<int32_t>& size);

    // A later size, as after a resize of the window; the kept pixels are cleared.
    void SetSize(const PointT<int32_t>& size);
    PointT<int32_t> GetSize() override { return m_size; }
    void Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const RectT<int32_t>* rects, int32_t count) override;

    // The rectangles of each presentation, in the order they came.
    const std::vector<std::vector<RectT<int32_t>>>& GetPresentations() const { return m_presentations; }
    // The premultiplied ARGB value shown at the pixel; 0 where nothing was presented.
    uint32_t GetPixel(int32_t x, int32_t y) const;
    bool SawRectOutOfBounds() const { return m_outOfBounds; }

private:
    PointT<int32_t> m_size;
    std::vector<uint32_t> m_pixels;
    std::vector<std::vector<RectT<int32_t>>> m_presentations;
    bool m_outOfBounds = false;
};

} // namespace VX
