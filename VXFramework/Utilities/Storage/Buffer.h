#pragma once

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/Allocator.h"

#include <cstdint>
#include <cstring>

namespace VX
{

// One contiguous byte buffer. Used as a virtual base.
class IBuffer
{
public:
    virtual uint32_t GetSize() const = 0;
    // Sets the size without keeping the contents.
    virtual uint32_t Allocate(uint32_t size) = 0;
    // Sets the size keeping the contents.
    virtual uint32_t SetSize(uint32_t size) = 0;
    // A negative count means up to the end.
    virtual VXRESULT Fill(uint8_t value, uint32_t offset, int32_t count) = 0;
    // Offset in bytes, count in 16-bit units.
    virtual VXRESULT Fill16(uint16_t value, uint32_t offset, int32_t count) = 0;
    virtual uint32_t GetCapacity() const = 0;
    // Null when nothing is allocated.
    virtual void* GetData() const = 0;

protected:
    ~IBuffer() = default;
};

// A growable buffer whose capacity is a multiple of Granularity and which keeps its block on a
// shrink while at most K bytes would stay spare (K = Slack, or Granularity - 1 when Slack is 0).
// A failed allocation throws Exception<std::bad_alloc> and leaves the buffer as it was.
template <uint32_t Granularity, uint32_t Slack, uint32_t Align = 8, class TPtr = char*,
          IAllocator* (*GetAllocator)() = &GetSystemAllocator>
class BufferT : public virtual IBuffer
{
    static_assert(Granularity != 0 && (Granularity & (Granularity - 1)) == 0,
                  "granularity must be a power of two");

public:
    static constexpr uint32_t KeepThreshold = Slack != 0 ? Slack : Granularity - 1;

    explicit BufferT(uint32_t size = 0, uint32_t reserve = 0, bool zeroFill = false)
    {
        if (reserve > size)
        {
            m_block = TakeBlock(GetAllocator()->Alloc(reserve));
            m_data = static_cast<TPtr>(m_block);
            m_capacity = reserve;
        }
        try
        {
            SetSize(size);
        }
        catch (...)
        {
            GetAllocator()->Free(m_block);
            throw;
        }
        if (zeroFill && size != 0)
            std::memset(m_block, 0, size);
    }

    virtual ~BufferT()
    {
        if (m_block)
            GetAllocator()->Free(m_block);
        m_data = nullptr;
        m_size = 0;
        m_block = nullptr;
        m_capacity = 0;
    }

    // Owners copy their contents themselves; a shallow copy would free the block twice.
    BufferT(const BufferT&) = delete;
    BufferT& operator=(const BufferT&) = delete;

    uint32_t GetSize() const override { return m_size; }
    uint32_t GetCapacity() const override { return m_capacity; }
    void* GetData() const override { return m_block; }
    // The data seen through the owner's element pointer type.
    TPtr GetItems() const { return m_data; }

    uint32_t Allocate(uint32_t size) override
    {
        if (size == 0)
        {
            if (m_block)
            {
                m_size = 0;
                m_data = nullptr;
                GetAllocator()->Free(m_block);
                m_block = nullptr;
                m_capacity = 0;
            }
            return m_size;
        }
        const uint32_t rounded = Round(size);
        if (rounded != m_capacity)
        {
            // Take the new block first so that a failure leaves the old one in place.
            void* fresh = TakeBlock(GetAllocator()->Alloc(rounded));
            if (m_block)
                GetAllocator()->Free(m_block);
            m_block = fresh;
            m_data = static_cast<TPtr>(fresh);
            m_capacity = rounded;
        }
        m_size = size;
        return size;
    }

    uint32_t SetSize(uint32_t size) override
    {
        if (m_capacity == 0)
            return Allocate(size);
        if (m_capacity >= size && m_capacity - size <= KeepThreshold)
        {
            m_size = size;
            return size;
        }
        const uint32_t rounded = Round(size);
        void* moved = GetAllocator()->Realloc(m_block, rounded);
        if (rounded != 0)
            TakeBlock(moved);
        m_block = moved;
        m_data = static_cast<TPtr>(moved);
        m_capacity = rounded;
        m_size = size;
        return size;
    }

    VXRESULT Fill(uint8_t value, uint32_t offset, int32_t count) override
    {
        uint64_t bytes;
        if (!FillRange(offset, count, 1, bytes))
            return E_INVALIDARG;
        if (bytes != 0)
            std::memset(static_cast<uint8_t*>(m_block) + offset, value, bytes);
        return S_OK;
    }

    VXRESULT Fill16(uint16_t value, uint32_t offset, int32_t count) override
    {
        uint64_t bytes;
        if (!FillRange(offset, count, 2, bytes))
            return E_INVALIDARG;
        auto* out = static_cast<uint8_t*>(m_block) + offset;
        // The offset is in bytes, so the units may be unaligned.
        for (uint64_t i = 0; i < bytes; i += 2)
            std::memcpy(out + i, &value, 2);
        return S_OK;
    }

protected:
    TPtr m_data = nullptr;
    uint32_t m_size = 0;
    void* m_block = nullptr;
    uint32_t m_capacity = 0;

private:
    static uint32_t Round(uint32_t size)
    {
        const uint64_t rounded = (uint64_t(size) + Granularity - 1) & ~uint64_t(Granularity - 1);
        if (rounded > UINT32_MAX)
            ThrowBadAlloc();
        return uint32_t(rounded);
    }

    static void* TakeBlock(void* block)
    {
        if (!block)
            ThrowBadAlloc();
        return block;
    }

    // Bounds in 64 bits so that offset + count cannot wrap past the end.
    bool FillRange(uint32_t offset, int32_t count, uint32_t unit, uint64_t& bytes) const
    {
        if (offset > m_size)
            return false;
        if (count < 0)
        {
            bytes = (uint64_t(m_size - offset) / unit) * unit;
            return true;
        }
        bytes = uint64_t(count) * unit;
        // 64-bit sum: offset + bytes must not wrap past the size.
        return uint64_t(offset) + bytes <= m_size;
    }
};

} // namespace VX
