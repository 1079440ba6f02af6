#pragma once

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/ConstRCPtrArray.h"

#include <cstdint>
#include <string>

namespace VX
{

// The storage of a ConstRCPtrArray seen as modifiable pointers. Resizing forwards to that array, so
// its errors carry the ConstRCPtrArray text; RemoveItem has its own. Swap is checked here.
template <class T, uint32_t Granularity = 1, uint32_t Slack = 0> class RCPtrArray : public IArray<RCPtr<T>>
{
public:
    using Item = RCPtr<T>;
    using ConstArray = ConstRCPtrArray<T, Granularity, Slack>;
    using Buffer = typename ConstArray::Buffer;
    using IArray<Item>::GetData;

    explicit RCPtrArray(uint32_t count = 0, uint32_t reserve = 0) : m_items(count, reserve) {}
    RCPtrArray(const RCPtrArray&) = delete;
    RCPtrArray& operator=(const RCPtrArray&) = delete;
    virtual ~RCPtrArray() = default;

    int32_t GetCount() const override { return m_items.GetCount(); }

    Item* GetData() override { return m_items.Slots(); }

    // An index at or beyond the count reads a null pointer instead of memory outside the items.
    Item& GetAt(uint32_t index) override
    {
        if (index < this->Count())
            return m_items.Slots()[index];
        thread_local Item outside;
        outside = nullptr;
        return outside;
    }
    const Item& GetAt(uint32_t index) const override
    {
        if (index < this->Count())
            return m_items.Slots()[index];
        return Item::Null;
    }

    VXRESULT Swap(uint32_t i, uint32_t j) override
    {
        const uint32_t count = this->Count();
        if (i >= count || j >= count)
            return E_INVALIDARG;
        Item* items = m_items.Slots();
        const Item temporary = items[i];
        items[i] = items[j];
        items[j] = temporary;
        return S_OK;
    }

    // Returns the index of the new item.
    int32_t InsertAt(uint32_t index, const Item& item) override
    {
        const Item keep(item); // item may be one of ours, and InsertEmpty may move it
        const int32_t result = InsertEmpty(index, 1);
        if (result < 0)
            return result;
        m_items.Slots()[index] = keep;
        return int32_t(index);
    }

    // Moves the item's reference into item without counting it; returns the new count.
    int32_t RemoveItem(uint32_t index, Item& item) override
    {
        if (index >= this->Count())
            VX_THROW_FROM(std::out_of_range, "", MethodName("RemoveItem"));
        ConstArray::HandOver(m_items.Extract(index), item);
        return GetCount();
    }

    int32_t RemoveLast(Item& item) override { return m_items.TakeLast(item); }

    int32_t SetCount(uint32_t count) override { return m_items.SetCount(count); }
    int32_t InsertEmpty(uint32_t index, uint32_t count) override { return m_items.InsertEmpty(index, count); }
    int32_t RemoveRange(uint32_t index, uint32_t count) override { return m_items.RemoveRange(index, count); }

    // The same items through the read-only array.
    ConstArray& AsConst() { return m_items; }
    const ConstArray& AsConst() const { return m_items; }

    const Buffer& GetBuffer() const { return m_items.GetBuffer(); }

private:
    static std::string MethodName(const char* method)
    {
        return Detail::InstanceMethodName<T>(
            "RCPtrArray", "," + std::to_string(Granularity) + "," + std::to_string(Slack), method);
    }

    ConstArray m_items;
};

// A pointer array that is itself reference counted and taggable, so it can be shared.
template <class T, uint32_t Granularity = 1, uint32_t Slack = 0>
class LRCPtrArray : public RCPtrArray<T, Granularity, Slack>, public LTaggableObject
{
public:
    // Starts with count null entries.
    explicit LRCPtrArray(uint32_t count = 0) : RCPtrArray<T, Granularity, Slack>(count, 0) {}

    ~LRCPtrArray() override { this->SetCount(0); }
};

} // namespace VX
