#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/Image.h"
#include "VXFramework/Renderer/PixelBuffer.h"

#include <cstdint>

namespace VX
{

// The pixels of one bitmap locked as 32-bit ARGB for as long as this object lives. A failed lock
// (recorded on the image) gives a buffer of size 0.
class LBitmapData : public IPixelBuffer<uint32_t>, public virtual LRefCountedObject
{
public:
    // A delegate buffer is not supported: giving one raises a Domain Error.
    LBitmapData(const ConstRCPtr<LBitmap>& bitmap, Image::LockMode mode,
                IPixelBuffer<uint32_t>* delegate = nullptr);
    ~LBitmapData() override;

    int32_t GetWidth() const override { return m_bits.width; }
    int32_t GetHeight() const override { return m_bits.height; }
    int32_t GetStride() const override { return m_bits.stride; }
    // Null outside the locked rectangle.
    const uint32_t* GetPixelPtr(int32_t x, int32_t y) const override;
    uint32_t* GetPixelPtr(int32_t x, int32_t y) override;

private:
    ConstRCPtr<LBitmap> m_bitmap;
    Image* m_image = nullptr;
    Image::LockedBits m_bits;
};

} // namespace VX
