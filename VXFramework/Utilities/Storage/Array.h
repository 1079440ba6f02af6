#pragma once

#include "VXFramework/ObjectBase/Result.h"

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace VX
{

// A sequence that can be counted and walked. Positions are element addresses in contiguous storage;
// an empty sequence has only null positions.
template <class T> class IIterable
{
public:
    using ValueType = T;
    using Position = T*;

    struct Iterator
    {
        const IIterable* container;
        Position position;
        int32_t step; // +1 forward, -1 reverse
    };

    virtual int32_t GetCount() const = 0;
    virtual int32_t GetMaxCount() const = 0;

    virtual Iterator Begin() = 0;
    virtual Iterator Begin() const = 0;
    virtual Iterator End() const = 0;
    virtual Iterator RBegin() const = 0;
    virtual Iterator REnd() const = 0;

    virtual const T& GetAtPosition(Position position) const = 0;
    virtual T& GetAtPosition(Position position) = 0;
    // Moves by n elements, stopping at BeforeFirst() and PastEnd().
    virtual Position Advance(Position position, int32_t n) const = 0;

    virtual Position First() const = 0;
    virtual Position PastEnd() const = 0;
    virtual Position Last() const = 0;
    virtual Position BeforeFirst() const = 0;

protected:
    ~IIterable() = default;
};

// A sequence whose items can be exchanged, inserted and removed.
template <class T> class IIterableModifiable : public IIterable<T>
{
public:
    virtual VXRESULT Swap(uint32_t i, uint32_t j) = 0;
    virtual VXRESULT RemoveAll() = 0;
    virtual int32_t InsertAt(uint32_t index, const T& item) = 0;
    virtual int32_t RemoveItem(uint32_t index, T& item) = 0;
    virtual int32_t Append(const IIterable<T>& source) = 0;
    virtual int32_t Add(const T& item) = 0;
    virtual int32_t RemoveLast(T& item) = 0;
    virtual int32_t CopyFrom(const IIterable<T>& source) = 0;
    virtual int32_t SetCount(uint32_t count) = 0;
    virtual int32_t InsertEmpty(uint32_t index, uint32_t count) = 0;
    virtual int32_t RemoveRange(uint32_t index, uint32_t count) = 0;

protected:
    ~IIterableModifiable() = default;
};

// The framework's array interface. Everything but GetCount, SetCount, InsertEmpty, RemoveRange and
// GetData has a default here; implementations override what their storage does better.
// Counts and results share one signed 32-bit value: negative values are error codes.
template <class T> class IArray : public IIterableModifiable<T>
{
public:
    using typename IIterable<T>::Iterator;
    using typename IIterable<T>::Position;

    virtual T* GetData() = 0;
    virtual const T* GetData() const { return const_cast<IArray*>(this)->GetData(); }

    // No range check: callers keep the index below the count.
    virtual T& GetAt(uint32_t index) { return GetData()[index]; }
    virtual const T& GetAt(uint32_t index) const { return GetData()[index]; }

    int32_t GetMaxCount() const override { return 0x7FFFFFFF; }

    Iterator Begin() override { return {this, First(), +1}; }
    Iterator Begin() const override { return {this, First(), +1}; }
    Iterator End() const override { return {this, PastEnd(), +1}; }
    Iterator RBegin() const override { return {this, Last(), -1}; }
    Iterator REnd() const override { return {this, BeforeFirst(), -1}; }

    const T& GetAtPosition(Position position) const override
    {
        return const_cast<IArray*>(this)->GetAtPosition(position);
    }
    T& GetAtPosition(Position position) override { return *position; }

    Position Advance(Position position, int32_t n) const override
    {
        const int64_t count = this->GetCount();
        if (count <= 0)
            return nullptr;
        // Work in element indexes so that a walk off either end stops at its boundary.
        const intptr_t delta = reinterpret_cast<intptr_t>(position) - reinterpret_cast<intptr_t>(Data());
        int64_t index = int64_t(delta / intptr_t(sizeof(T))) + n;
        if (index < -1)
            index = -1;
        if (index > count)
            index = count;
        return AddressOf(index);
    }

    Position First() const override { return this->GetCount() <= 0 ? nullptr : AddressOf(0); }
    Position PastEnd() const override
    {
        const int32_t count = this->GetCount();
        return count <= 0 ? nullptr : AddressOf(count);
    }
    Position Last() const override
    {
        const int32_t count = this->GetCount();
        return count <= 0 ? nullptr : AddressOf(count - 1);
    }
    Position BeforeFirst() const override { return this->GetCount() <= 0 ? nullptr : AddressOf(-1); }

    VXRESULT Swap(uint32_t i, uint32_t j) override
    {
        const uint32_t count = Count();
        if (i >= count || j >= count)
            return E_INVALIDARG;
        T temporary = GetAt(i);
        GetAt(i) = GetAt(j);
        GetAt(j) = temporary;
        return S_OK;
    }

    VXRESULT RemoveAll() override { return this->SetCount(0) == 0 ? S_OK : E_FAIL; }

    // Returns the new count.
    int32_t InsertAt(uint32_t index, const T& item) override
    {
        T copy = item; // item may live in this array, which InsertEmpty may move
        const int32_t result = this->InsertEmpty(index, 1);
        if (result >= 0)
            GetAt(index) = std::move(copy);
        return result;
    }

    // The index is checked before the item is read; a bad index changes nothing.
    int32_t RemoveItem(uint32_t index, T& item) override
    {
        if (index >= Count())
            return E_INVALIDARG;
        item = GetAt(index);
        return this->RemoveRange(index, 1);
    }

    int32_t Append(const IIterable<T>& source) override
    {
        // Counted before growing: the source may be this array.
        const int32_t added = source.GetCount();
        int32_t total = 0;
        if (!Grow(added, total))
            return total;
        auto src = source.Begin();
        auto dst = Begin();
        dst.position = Advance(dst.position, (total - added) * dst.step);
        for (int32_t i = 0; i < added; ++i)
        {
            const T& value = source.GetAtPosition(src.position);
            src.position = source.Advance(src.position, src.step);
            GetAtPosition(dst.position) = value;
            dst.position = Advance(dst.position, dst.step);
        }
        return total;
    }

    // Like Append, but writes straight into the contiguous storage.
    virtual int32_t AppendContiguous(const IIterable<T>& source)
    {
        // Counted before growing: the source may be this array.
        const int32_t added = source.GetCount();
        int32_t total = 0;
        if (!Grow(added, total))
            return total;
        T* out = GetData() + (total - added);
        auto src = source.Begin();
        for (int32_t i = 0; i < added; ++i)
        {
            out[i] = source.GetAtPosition(src.position);
            src.position = source.Advance(src.position, src.step);
        }
        return total;
    }

    int32_t Add(const T& item) override { return InsertAt(Count(), item); }

    int32_t RemoveLast(T& item) override { return RemoveItem(Count() - 1, item); }

    int32_t CopyFrom(const IIterable<T>& source) override
    {
        this->SetCount(0);
        return Append(source);
    }

    // Index of the first item equal to value (pointer-sized items compare by address), or -1.
    template <class V> int32_t IndexOf(const V& value) const
    {
        const int32_t count = this->GetCount();
        const T* data = GetData();
        for (int32_t i = 0; i < count; ++i)
        {
            if (data[i] == value)
                return i;
        }
        return -1;
    }

protected:
    ~IArray() = default;

    uint32_t Count() const
    {
        const int32_t count = this->GetCount();
        return count < 0 ? 0u : uint32_t(count);
    }

private:
    T* Data() const { return const_cast<T*>(GetData()); }

    // Positions are computed as integers so that BeforeFirst() needs no pointer before the storage.
    T* AddressOf(int64_t index) const
    {
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(Data()) +
                                    intptr_t(index) * intptr_t(sizeof(T)));
    }

    // Makes room for an append. False when there is nothing to copy: result is then the unchanged
    // count, or E_FAIL when the array could not grow (items added so far stay).
    bool Grow(int32_t added, int32_t& result)
    {
        const int64_t old = this->GetCount();
        const int64_t total = old + added;
        if (total <= old)
        {
            result = int32_t(total);
            return false;
        }
        if (total > GetMaxCount() || this->SetCount(uint32_t(total)) != total)
        {
            result = E_FAIL;
            return false;
        }
        result = int32_t(total);
        return true;
    }
};

// A growable array of values with constructors and destructors, over a standard vector.
// New items take T's default value. Element access by index is checked.
template <class T> class Array : public IArray<T>
{
public:
    Array() = default;
    Array(const Array& other) : IArray<T>(), m_items(other.m_items) {}
    Array(Array&& other) noexcept : IArray<T>(), m_items(std::move(other.m_items)) {}
    Array& operator=(const Array& other)
    {
        m_items = other.m_items;
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        m_items = std::move(other.m_items);
        return *this;
    }
    virtual ~Array() = default;

    int32_t GetCount() const override { return int32_t(m_items.size()); }

    T* GetData() override { return m_items.empty() ? nullptr : m_items.data(); }
    const T* GetData() const override { return m_items.empty() ? nullptr : m_items.data(); }

    T& GetAt(uint32_t index) override
    {
        CheckIndex(index);
        return m_items[index];
    }
    const T& GetAt(uint32_t index) const override
    {
        CheckIndex(index);
        return m_items[index];
    }

    // Returns the index of the new item.
    int32_t InsertAt(uint32_t index, const T& item) override
    {
        if (index > m_items.size())
            return E_INVALIDARG;
        m_items.insert(m_items.begin() + index, item);
        return int32_t(index);
    }

    // A bad index throws from GetAt before anything changes.
    int32_t RemoveItem(uint32_t index, T& item) override
    {
        item = GetAt(index);
        return RemoveRange(index, 1);
    }

    int32_t SetCount(uint32_t count) override
    {
        m_items.resize(count);
        return GetCount();
    }

    int32_t InsertEmpty(uint32_t index, uint32_t count) override
    {
        if (index > m_items.size())
            return E_INVALIDARG;
        m_items.insert(m_items.begin() + index, count, T());
        return GetCount();
    }

    int32_t RemoveRange(uint32_t index, uint32_t count) override
    {
        if (index >= m_items.size() || uint64_t(index) + count > m_items.size())
            return E_INVALIDARG;
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
        return GetCount();
    }

private:
    void CheckIndex(uint32_t index) const
    {
        if (index >= m_items.size())
            throw std::out_of_range("invalid vector<T> subscript");
    }

    std::vector<T> m_items;
};

} // namespace VX
