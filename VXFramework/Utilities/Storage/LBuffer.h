/*
 * Joins the sized byte storage of BufferT with the reference-counted LIBuffer interface, so one
 * block can be shared by several owners and copied when one of them needs its own. The constructor
 * is protected, so buffers come from Create. CreateCopy and CopyRange both build a fresh
 * zero-filled buffer through Create and copy bytes from m_block into it.
 */
#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/Buffer.h"

#include <algorithm>
#include <cstring>

namespace VX
{

// A reference-counted buffer: the storage that strings share and copy on write.
class LIBuffer : public virtual IBuffer, public virtual LRefCountedObject
{
public:
    // A new zero-filled buffer of newSize bytes starting with the bytes from offset that fit.
    virtual RCPtr<LIBuffer> CopyRange(uint32_t newSize, uint32_t offset) const = 0;
};

template <uint32_t Granularity, uint32_t Slack, uint32_t Align = 8, class TPtr = char*,
          IAllocator* (*GetAllocator)() = &GetSystemAllocator>
class LBufferT : public BufferT<Granularity, Slack, Align, TPtr, GetAllocator>, public LIBuffer
{
    using Storage = BufferT<Granularity, Slack, Align, TPtr, GetAllocator>;

public:
    static RCPtr<LIBuffer> Create(uint32_t size, uint32_t reserve, bool zeroFill)
    {
        return RCPtr<LIBuffer>(new LBufferT(size, reserve, zeroFill));
    }

    RCPtr<LRefCountedObject> CreateCopy() const override
    {
        // The copy has no extra reserve and is zero-filled before the bytes are copied in.
        RCPtr<LIBuffer> copy = Create(this->m_size, 0, true);
        if (this->m_size != 0)
            std::memcpy(copy->GetData(), this->m_block, this->m_size);
        return RCPtr<LRefCountedObject>(copy);
    }

    RCPtr<LIBuffer> CopyRange(uint32_t newSize, uint32_t offset) const override
    {
        RCPtr<LIBuffer> copy = Create(newSize, 0, true);
        // An offset at or past the end copies nothing and leaves the new buffer all zeros.
        if (offset < this->m_size)
        {
            // Copies what fits from offset on. With m_size 10, offset 4 and newSize 20, count is
            // min(20, 6) = 6 and the last 14 bytes stay zero. With newSize 3, only 3 bytes are
            // copied.
            const uint32_t count = std::min(newSize, this->m_size - offset);
            if (count != 0)
                std::memcpy(copy->GetData(), static_cast<const char*>(this->m_block) + offset, count);
        }
        return copy;
    }

protected:
    LBufferT(uint32_t size, uint32_t reserve, bool zeroFill) : Storage(size, reserve, zeroFill) {}
};

// The buffer of every string.
using LStringBuffer = LBufferT<1, 128, 8, char*>;

} // namespace VX
