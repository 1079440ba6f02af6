#pragma once

#include "VXFramework/Utilities/Storage/Array.h"
#include "VXFramework/Utilities/Storage/Buffer.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace VX
{

// An array of plain values kept in a BufferT, which gives it its growth rule: the capacity is a
// multiple of Granularity items and a shrink keeps the block while at most Slack items stay unused.
// New items are zero; element access by index is unchecked; Add returns the new count.
template <class T, uint32_t Granularity = 1, uint32_t Slack = 0, uint32_t Kind = 1, uint32_t Align = 8,
          IAllocator* (*GetAllocator)() = &GetSystemAllocator>
class ArrayBuffer : public IArray<T>
{
    static_assert(std::is_trivially_copyable_v<T>, "ArrayBuffer holds plain values only");

public:
    using Buffer = BufferT<Granularity * sizeof(T), Slack * sizeof(T), Align, T*, GetAllocator>;
    using IArray<T>::GetData;

    ArrayBuffer() = default;
    ArrayBuffer(const ArrayBuffer&) = delete;
    ArrayBuffer& operator=(const ArrayBuffer&) = delete;
    virtual ~ArrayBuffer() = default;

    int32_t GetCount() const override { return int32_t(m_buffer.GetSize() / sizeof(T)); }

    T* GetData() override { return m_buffer.GetItems(); }

    // Sets the count without touching item values; returns the new count.
    virtual int32_t SetRawCount(uint32_t count)
    {
        const uint64_t bytes = uint64_t(count) * sizeof(T);
        if (count > 0x7FFFFFFFu || bytes > UINT32_MAX)
            return E_OUTOFMEMORY;
        return int32_t(m_buffer.SetSize(uint32_t(bytes)) / sizeof(T));
    }

    int32_t SetCount(uint32_t count) override
    {
        const uint32_t old = this->Count();
        const int32_t result = SetRawCount(count);
        if (result >= 0 && count > old)
            Zero(old, uint32_t(result) - old);
        return result;
    }

    int32_t InsertEmpty(uint32_t index, uint32_t count) override
    {
        const uint32_t old = this->Count();
        if (count == 0)
            return int32_t(old);
        if (index > old)
            return E_INVALIDARG;
        if (index == old)
            return SetCount(old + count);
        const int32_t result = SetRawCount(old + count);
        if (result < 0)
            return result;
        T* data = GetData();
        std::memmove(data + index + count, data + index, (old - index) * sizeof(T));
        Zero(index, count);
        return int32_t(old + count);
    }

    int32_t RemoveRange(uint32_t index, uint32_t count) override
    {
        const uint32_t old = this->Count();
        if (count == 0)
            return int32_t(old);
        if (uint64_t(index) + count > old)
            return E_INVALIDARG;
        T* data = GetData();
        std::memmove(data + index, data + index + count, (old - index - count) * sizeof(T));
        return SetRawCount(old - count);
    }

    // The storage, for its capacity.
    const Buffer& GetBuffer() const { return m_buffer; }

private:
    void Zero(uint32_t index, uint32_t count)
    {
        const uint32_t offset = index * uint32_t(sizeof(T));
        if constexpr (sizeof(T) % 2 == 0)
            m_buffer.Fill16(0, offset, int32_t(count * (sizeof(T) / 2)));
        else
            m_buffer.Fill(0, offset, int32_t(count * sizeof(T)));
    }

    Buffer m_buffer;
};

} // namespace VX
