#pragma once

#include "VXFramework/Renderer/GraphicsStatus.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VX
{

// The pixels behind bitmaps: 32-bit ARGB with straight (not premultiplied) alpha, rows of width x 4
// bytes. Every access is checked against the image's bounds; a failed call records its status as
// the image's last status, as the drawing library's images do.
class Image
{
public:
    // Larger images are refused: they come from data (PNG headers, layout sizes), not from need.
    static constexpr int32_t MaxSide = 32767;
    static constexpr int64_t MaxPixels = int64_t(1) << 26;

    enum LockMode : int32_t
    {
        LockRead = 1,
        LockWrite = 2,
        LockReadWrite = 3,
    };

    // The pixels of a locked rectangle: the first pixel and the bytes per row.
    struct LockedBits
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t stride = 0;
        uint32_t* scan0 = nullptr;
    };

    // A transparent image; null when the size is not positive or beyond the limits, or the memory
    // cannot be had.
    static std::unique_ptr<Image> Create(int32_t width, int32_t height);
    static bool IsAcceptableSize(int64_t width, int64_t height);

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetStride() const { return m_width * 4; }
    uint32_t* GetPixels() { return m_pixels.data(); }
    const uint32_t* GetPixels() const { return m_pixels.data(); }

    GraphicsStatus GetLastStatus() const { return m_lastStatus; }
    void SetLastStatus(GraphicsStatus status) { m_lastStatus = status; }
    // Counts the changes made through write locks, so copies prepared from the pixels know when
    // they are stale.
    uint32_t GetGeneration() const { return m_generation; }

    // A copy of the rectangle; null (and InvalidParameter) when it does not lie inside the image.
    std::unique_ptr<Image> Clone(const RectT<int32_t>& rect);
    // InvalidParameter, with argb 0, outside the image.
    GraphicsStatus GetPixel(int32_t x, int32_t y, uint32_t& argb);
    // The rectangle must lie inside the image, and the image must not be locked already.
    GraphicsStatus LockBits(const RectT<int32_t>& rect, LockMode mode, LockedBits& out);
    GraphicsStatus UnlockBits(LockedBits& bits);
    bool IsLocked() const { return m_locked; }

private:
    Image(int32_t width, int32_t height);
    bool Contains(const RectT<int32_t>& rect) const;

    int32_t m_width;
    int32_t m_height;
    std::vector<uint32_t> m_pixels;
    GraphicsStatus m_lastStatus = GraphicsStatus::Ok;
    uint32_t m_generation = 0;
    bool m_locked = false;
    bool m_lockedForWriting = false;
};

} // namespace VX
