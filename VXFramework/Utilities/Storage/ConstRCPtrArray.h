#pragma once

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/Array.h"
#include "VXFramework/Utilities/Storage/Buffer.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace VX
{

template <class T, uint32_t Granularity, uint32_t Slack> class RCPtrArray;

namespace Detail
{
// A template argument as error texts spell it: "class VX::LControl".
template <class T> std::string TemplateArgumentName()
{
    const std::string name = TypeName(typeid(T));
    return std::is_class_v<T> ? "class " + name : name;
}

// "VX::<Class><class VX::LControl,1,0>::<Method>"
template <class T>
std::string InstanceMethodName(const char* classTemplate, const std::string& arguments, const char* method)
{
    return std::string("VX::") + classTemplate + "<" + TemplateArgumentName<T>() + arguments + ">::" + method;
}

// The stored object pointer of a smart pointer, for moving a reference without counting it.
template <class T> struct RawPointerAccess : ConstRCPtr<T>
{
    static T*& Of(ConstRCPtr<T>& pointer) { return pointer.*(&RawPointerAccess::m_ptr); }
};
} // namespace Detail

// Counted references behind the array interface. Each item is one pointer that holds one reference;
// null items are allowed. Items live in a BufferT with Granularity and Slack counted in items.
// Removing at a bad index throws "Out of Range"; every other index error is a result code.
template <class T, uint32_t Granularity = 1, uint32_t Slack = 0>
class ConstRCPtrArray : public IArray<ConstRCPtr<T>>
{
    // The items are RCPtr objects, so both array kinds can see one storage through their own type.
    using Slot = RCPtr<T>;
    static_assert(sizeof(Slot) == sizeof(T*) && sizeof(ConstRCPtr<T>) == sizeof(T*),
                  "an item is exactly one object pointer");

    template <class, uint32_t, uint32_t> friend class RCPtrArray;

public:
    using Item = ConstRCPtr<T>;
    using Buffer = BufferT<Granularity * sizeof(T*), Slack * sizeof(T*), 8, Slot*, &GetSystemAllocator>;
    using IArray<Item>::GetData;

    explicit ConstRCPtrArray(uint32_t count = 0, uint32_t reserve = 0)
        : m_buffer(ByteSize(count), reserve > count ? ByteSize(reserve) : 0, false)
    {
        ConstructNull(0, count);
    }
    ConstRCPtrArray(const ConstRCPtrArray&) = delete;
    ConstRCPtrArray& operator=(const ConstRCPtrArray&) = delete;

    // Releases every item in index order. Without memory for the usual removal the items are
    // released where they stand, each emptied first: a destructor must not fail.
    virtual ~ConstRCPtrArray()
    {
        try
        {
            SetCount(0);
        }
        catch (...)
        {
            for (uint32_t i = 0, count = this->Count(); i < count; ++i)
                if (T* object = std::exchange(Raw(i), nullptr))
                    Detail::AsObject(object)->Release();
        }
    }

    int32_t GetCount() const override { return int32_t(m_buffer.GetSize() / sizeof(Slot)); }

    Item* GetData() override { return Slots(); }

    // An index at or beyond the count reads a null pointer instead of memory outside the items.
    Item& GetAt(uint32_t index) override
    {
        if (index < this->Count())
            return Slots()[index];
        thread_local Item outside;
        outside = nullptr;
        return outside;
    }
    const Item& GetAt(uint32_t index) const override
    {
        if (index < this->Count())
            return Slots()[index];
        return RCPtr<T>::Null;
    }

    // Exchanges the two stored pointers without counting; indices unchecked.
    VXRESULT Swap(uint32_t i, uint32_t j) override
    {
        std::swap(Raw(i), Raw(j));
        return S_OK;
    }

    // Returns the index of the new item.
    int32_t InsertAt(uint32_t index, const Item& item) override
    {
        const Item keep(item); // item may be one of ours, and InsertEmpty may move it
        const int32_t result = InsertEmpty(index, 1);
        if (result < 0)
            return result;
        GetData()[index] = keep;
        return int32_t(index);
    }

    // Moves the item's reference into item without counting it; returns the new count.
    int32_t RemoveItem(uint32_t index, Item& item) override
    {
        if (index >= this->Count())
            VX_THROW_FROM(std::out_of_range, "", MethodName("RemoveItem"));
        HandOver(Extract(index), item);
        return GetCount();
    }

    // Hands the last item's reference to the caller; E_FAIL (with item null) when empty.
    int32_t RemoveLast(Item& item) override { return TakeLast(item); }

    int32_t SetCount(uint32_t count) override
    {
        const uint32_t old = this->Count();
        if (count < old)
            return RemoveRange(count, old - count);
        if (count == old)
            return int32_t(count);
        if (!Fits(count))
            return E_OUTOFMEMORY;
        m_buffer.SetSize(ByteSize(count));
        ConstructNull(old, count - old);
        return int32_t(count);
    }

    int32_t InsertEmpty(uint32_t index, uint32_t count) override
    {
        const uint32_t old = this->Count();
        if (count == 0)
            return int32_t(old);
        if (index > old)
            return E_INVALIDARG;
        if (!Fits(uint64_t(old) + count))
            return E_OUTOFMEMORY;
        if (index == old)
            return SetCount(old + count);
        m_buffer.SetSize(ByteSize(old + count));
        // Items are single pointers: moving their bytes moves their references.
        std::memmove(static_cast<void*>(Slots() + index + count), static_cast<const void*>(Slots() + index),
                     (old - index) * sizeof(Slot));
        ConstructNull(index, count);
        return int32_t(old + count);
    }

    // The range is taken out in one move, then its items are released in order, so every release
    // runs on a consistent array and emptying a long array stays linear. A range past the end throws
    // after the items up to the end have been removed and released.
    int32_t RemoveRange(uint32_t index, uint32_t count) override
    {
        const uint32_t old = this->Count();
        const uint32_t end = index < old ? uint32_t(std::min<uint64_t>(uint64_t(index) + count, old)) : index;
        if (index < end)
        {
            std::vector<T*> taken(end - index);
            for (uint32_t i = index; i < end; ++i)
            {
                taken[i - index] = Raw(i);
                Raw(i) = nullptr;
            }
            std::memmove(static_cast<void*>(Slots() + index), static_cast<const void*>(Slots() + end),
                         (old - end) * sizeof(Slot));
            m_buffer.SetSize(uint32_t((old - (end - index)) * sizeof(Slot)));
            for (T* object : taken)
                if (object)
                    Detail::AsObject(object)->Release();
        }
        if (count > 0 && uint64_t(index) + count > old)
            VX_THROW_FROM(std::out_of_range, "", MethodName("RemoveItem"));
        return GetCount();
    }

    // The storage, for its capacity.
    const Buffer& GetBuffer() const { return m_buffer; }

private:
    static std::string MethodName(const char* method)
    {
        return Detail::InstanceMethodName<T>(
            "ConstRCPtrArray", "," + std::to_string(Granularity) + "," + std::to_string(Slack), method);
    }

    static bool Fits(uint64_t count) { return count <= 0x7FFFFFFFu && count * sizeof(Slot) <= UINT32_MAX; }
    static uint32_t ByteSize(uint32_t count)
    {
        if (!Fits(count))
            throw std::bad_alloc();
        return uint32_t(count * sizeof(Slot));
    }

    Slot* Slots() const { return m_buffer.GetItems(); }
    T*& Raw(uint32_t index) const { return Detail::RawPointerAccess<T>::Of(Slots()[index]); }

    void ConstructNull(uint32_t index, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            new (Slots() + index + i) Slot();
    }

    // Takes the item at index (which must exist) out with its reference and closes the gap.
    T* Extract(uint32_t index)
    {
        const uint32_t count = this->Count();
        T* object = Raw(index);
        Raw(index) = nullptr;
        std::memmove(static_cast<void*>(Slots() + index), static_cast<const void*>(Slots() + index + 1),
                     (count - index - 1) * sizeof(Slot));
        m_buffer.SetSize(uint32_t((count - 1) * sizeof(Slot)));
        return object;
    }

    // Gives a counted reference to out; what out held is released last, once the array is consistent.
    static void HandOver(T* object, Item& out)
    {
        T* previous = Detail::RawPointerAccess<T>::Of(out);
        Detail::RawPointerAccess<T>::Of(out) = object;
        if (previous)
            Detail::AsObject(previous)->Release();
    }

    int32_t TakeLast(Item& item)
    {
        item = nullptr;
        const uint32_t count = this->Count();
        if (count == 0)
            return E_FAIL;
        HandOver(Extract(count - 1), item);
        return GetCount();
    }

    Buffer m_buffer;
};

} // namespace VX
