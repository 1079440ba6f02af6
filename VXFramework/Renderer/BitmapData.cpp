/*
 * Locks a bitmap's rectangle of its image for the lifetime of this object and hands out pointers
 * into the locked 32-bit pixels; the destructor unlocks only what the constructor actually locked.
 */
#include "VXFramework/Renderer/BitmapData.h"

#include "VXFramework/ObjectBase/Exception.h"

#include <stdexcept>

namespace VX
{

LBitmapData::LBitmapData(const ConstRCPtr<LBitmap>& bitmap, Image::LockMode mode,
                         IPixelBuffer<uint32_t>* delegate)
    : m_bitmap(bitmap)
{
    if (delegate)
        VX_THROW(std::domain_error, "");
    if (!m_bitmap)
        return;
    Image* image = m_bitmap->GetImage();
    // m_image is set only when LockBits succeeds, so a missing image or failed lock is never
    // unlocked.
    if (image && image->LockBits(m_bitmap->GetRect(), mode, m_bits) == GraphicsStatus::Ok)
        m_image = image;
}

LBitmapData::~LBitmapData()
{
    if (m_image)
        m_image->UnlockBits(m_bits);
}

uint32_t* LBitmapData::GetPixelPtr(int32_t x, int32_t y)
{
    if (!m_bits.scan0 || x < 0 || y < 0 || x >= m_bits.width || y >= m_bits.height)
        return nullptr;
    // Rows are stride bytes apart and pixels 4 bytes wide: x 3, y 2 and stride 64 give scan0 plus
    // 140 bytes.
    return reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(m_bits.scan0) +
                                       size_t(y) * size_t(m_bits.stride) + size_t(x) * 4);
}

const uint32_t* LBitmapData::GetPixelPtr(int32_t x, int32_t y) const
{
    return const_cast<LBitmapData*>(this)->GetPixelPtr(x, y);
}

} // namespace VX
