#include "VXFramework/Windows/NativeWindowSurface.h"

#include <vector>

namespace VX
{

PointT<int32_t> LNativeWindowSurface::GetSize()
{
    int32_t width = 0;
    int32_t height = 0;
    if (m_window)
        m_window->GetClientSize(width, height);
    return PointT<int32_t>(width, height);
}

void LNativeWindowSurface::Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                                   const RectT<int32_t>* rects, int32_t count)
{
    if (!m_window || !pixels || count <= 0)
        return;
    std::vector<Platform::PresentRect> list;
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        list.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
        m_presentedArea += int64_t(rects[i].width) * rects[i].height;
    }
    ++m_presentCount;
    // The renderer's stride is in bytes; the native window counts pixels.
    m_window->Present(pixels, stride / 4, width, height, list.data(), count);
}

} // namespace VX
