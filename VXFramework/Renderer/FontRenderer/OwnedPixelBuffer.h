#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Renderer/PixelBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace VX
{

// A pixel buffer that owns its bytes: glyph bitmaps and glyph atlases. Rows are stride bytes apart.
template <class T> class LPixelBuffer : public IPixelBuffer<T>, public virtual LRefCountedObject
{
    static_assert(sizeof(T) == 1, "rows are counted in bytes");

public:
    // With source bytes, height x stride of them are copied; without, a stride of 0 becomes the
    // width rounded up to 16, and the pixels are zero. Negative sizes count as 0.
    LPixelBuffer(int32_t width, int32_t height, int32_t stride, const T* source)
        : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0), m_stride(stride > 0 ? stride : 0)
    {
        if (!source && m_stride == 0)
            m_stride = (m_width + 15) & ~15;
        m_data.resize(size_t(m_height) * size_t(m_stride));
        if (source && !m_data.empty())
            std::memcpy(m_data.data(), source, m_data.size());
    }

    static RCPtr<LPixelBuffer> Create(int32_t width, int32_t height, int32_t stride, const T* source)
    {
        return RCPtr<LPixelBuffer>(new LPixelBuffer(width, height, stride, source));
    }

    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    int32_t GetStride() const override { return m_stride; }
    // Null when the byte lies outside the data.
    const T* GetPixelPtr(int32_t x, int32_t y) const override
    {
        if (x < 0 || y < 0)
            return nullptr;
        const size_t offset = size_t(x) + size_t(y) * size_t(m_stride);
        return offset < m_data.size() ? m_data.data() + offset : nullptr;
    }
    T* GetPixelPtr(int32_t x, int32_t y) override
    {
        return const_cast<T*>(static_cast<const LPixelBuffer*>(this)->GetPixelPtr(x, y));
    }
    T* GetData() { return m_data.data(); }
    const T* GetData() const { return m_data.data(); }

    // Resizes to h rows; added rows are zero. E_FAIL (buffer unchanged) when the memory cannot be had.
    VXRESULT SetHeight(int32_t h)
    {
        if (h < 0)
            return E_FAIL;
        try
        {
            m_data.resize(size_t(h) * size_t(m_stride));
        }
        catch (const std::bad_alloc&)
        {
            return E_FAIL;
        }
        m_height = h;
        return S_OK;
    }

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_stride;
    std::vector<T> m_data;
};

} // namespace VX
