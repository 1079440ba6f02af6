#pragma once

#include <cstdint>

namespace VX
{

// Direct access to the pixels of an image or buffer.
template <class T> class IPixelBuffer
{
public:
    virtual ~IPixelBuffer() = default;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Bytes per row.
    virtual int32_t GetStride() const = 0;
    virtual const T* GetPixelPtr(int32_t x, int32_t y) const = 0;
    virtual T* GetPixelPtr(int32_t x, int32_t y) = 0;
};

} // namespace VX
