/*
 * Bounds-checked storage for 32-bit pixels. Create checks the size and turns allocation failure
 * into null. Clone copies a rectangle row by row, and GetPixel reads one pixel. LockBits and
 * UnlockBits lend out direct access to one rectangle at a time. Every call but Create stores its
 * outcome as the last status, and ending a write lock counts up the generation.
 */
#include "VXFramework/Renderer/Image.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace VX
{

// The product is taken in size_t so that sides near the limits cannot overflow int32. Zero pixels
// are fully transparent.
Image::Image(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height), 0u)
{
}

bool Image::IsAcceptableSize(int64_t width, int64_t height)
{
    // The 64-bit parameters keep the product exact. For example, 32767 x 32767 passes the side
    // test but exceeds the 2^26 pixel limit and is refused.
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide && width * height <= MaxPixels;
}

std::unique_ptr<Image> Image::Create(int32_t width, int32_t height)
{
    if (!IsAcceptableSize(width, height))
        return nullptr;
    // Filling the pixel vector may throw bad_alloc, which is reported as null.
    try
    {
        return std::unique_ptr<Image>(new Image(width, height));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

bool Image::Contains(const RectT<int32_t>& rect) const
{
    // The sums are taken in 64 bits so that x near INT32_MAX plus a width cannot wrap. Empty
    // rectangles are rejected.
    return rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
           int64_t(rect.x) + rect.width <= m_width && int64_t(rect.y) + rect.height <= m_height;
}

std::unique_ptr<Image> Image::Clone(const RectT<int32_t>& rect)
{
    if (!Contains(rect))
    {
        m_lastStatus = GraphicsStatus::InvalidParameter;
        return nullptr;
    }
    std::unique_ptr<Image> copy = Create(rect.width, rect.height);
    if (!copy)
    {
        m_lastStatus = GraphicsStatus::OutOfMemory;
        return nullptr;
    }
    // Rows are copied one by one because the source row is m_width pixels long and the copy's row
    // is rect.width; each pixel is 4 bytes.
    for (int32_t row = 0; row < rect.height; ++row)
        std::memcpy(copy->GetPixels() + size_t(row) * size_t(rect.width),
                    GetPixels() + size_t(rect.y + row) * size_t(m_width) + size_t(rect.x),
                    size_t(rect.width) * 4);
    m_lastStatus = GraphicsStatus::Ok;
    return copy;
}

GraphicsStatus Image::GetPixel(int32_t x, int32_t y, uint32_t& argb)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
    {
        argb = 0;
        return m_lastStatus = GraphicsStatus::InvalidParameter;
    }
    argb = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
    return m_lastStatus = GraphicsStatus::Ok;
}

GraphicsStatus Image::LockBits(const RectT<int32_t>& rect, LockMode mode, LockedBits& out)
{
    out = LockedBits();
    // Only one lock may exist at a time, checked before anything else.
    if (m_locked)
        return m_lastStatus = GraphicsStatus::WrongState;
    // A mode of 0, which has neither the read nor the write bit, is refused.
    if (!Contains(rect) || (mode & LockReadWrite) == 0)
        return m_lastStatus = GraphicsStatus::InvalidParameter;
    m_locked = true;
    m_lockedForWriting = (mode & LockWrite) != 0;
    out.width = rect.width;
    out.height = rect.height;
    // The stride is the whole image's row, so callers step by the image width, not the rectangle
    // width.
    out.stride = GetStride();
    out.scan0 = GetPixels() + size_t(rect.y) * size_t(m_width) + size_t(rect.x);
    return m_lastStatus = GraphicsStatus::Ok;
}

GraphicsStatus Image::UnlockBits(LockedBits& bits)
{
    if (!m_locked || !bits.scan0)
        return m_lastStatus = GraphicsStatus::WrongState;
    // Only write locks advance the generation, which marks copies prepared from the older pixels
    // as stale.
    if (m_lockedForWriting)
        ++m_generation;
    m_locked = false;
    m_lockedForWriting = false;
    bits = LockedBits();
    return m_lastStatus = GraphicsStatus::Ok;
}

} // namespace VX
