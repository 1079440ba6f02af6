#pragma once

#include "VXFramework/Utilities/Storage/Pair.h"
#include "VXFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>
#include <functional>
#include <type_traits>

namespace VX
{

// Bits Shift .. Shift + Count - 1 of a value: the bucket of handles, addresses and glyph ids.
template <int Count, int Shift, class T> uint32_t GetBits(T value)
{
    static_assert(Count > 0 && Count < 32, "bit count out of range");
    using Unsigned = std::make_unsigned_t<T>;
    return uint32_t((Unsigned(value) >> Shift) & Unsigned((1u << Count) - 1));
}

// A hash table from keys to values.
template <class V, class K> class IHashedList
{
public:
    virtual int32_t GetCount() const = 0;
    virtual int32_t RemoveAll() = 0;
    // True for a new key; for a stored key the value is replaced and the result is false.
    virtual bool Add(const V& value) = 0;
    // The address of the value stored for key, or notFound.
    virtual V* Find(const K& key, V* notFound) = 0;
    virtual bool Remove(const K& key) = 0;
    virtual ~IHashedList() = default;
};

// A fixed number of buckets (2^Bits, never rehashed), each an exact-fit array of (key, value)
// pairs. KeyOf gives a value's key and Hash its bucket (functions or member functions). Buckets are scanned
// from their end, so the most recently added keys are found first. A value's address stays valid until its
// key is removed: the pair does not move when its bucket changes size.
template <class V, class K, auto KeyOf, int Bits, auto Hash> class HashedList : public IHashedList<V, K>
{
    static_assert(Bits > 0 && Bits < 31, "bucket bits out of range");

public:
    static constexpr uint32_t BucketCount = 1u << Bits;
    using PairType = LPair<K, V, &ToString<K>>;
    using Bucket = RCPtrArray<PairType, 1, 0>;

    HashedList() = default;
    HashedList(const HashedList&) = delete;
    HashedList& operator=(const HashedList&) = delete;

    ~HashedList() override
    {
        for (uint32_t i = BucketCount; i-- > 0;)
            m_buckets[i].SetCount(0);
    }

    int32_t GetCount() const override { return m_count; }

    int32_t RemoveAll() override
    {
        int32_t result = 0;
        for (Bucket& bucket : m_buckets)
            result = bucket.SetCount(0);
        m_count = 0;
        return result;
    }

    bool Add(const V& value) override
    {
        const K key = std::invoke(KeyOf, value);
        Bucket& bucket = BucketOf(key);
        const int32_t index = IndexIn(bucket, key);
        if (index >= 0)
        {
            bucket.GetAt(uint32_t(index))->GetValue() = value;
            return false;
        }
        const RCPtr<PairType> pair = PairType::Create(key, value);
        bucket.Add(pair);
        ++m_count;
        return true;
    }

    V* Find(const K& key, V* notFound) override
    {
        Bucket& bucket = BucketOf(key);
        const int32_t index = IndexIn(bucket, key);
        return index < 0 ? notFound : &bucket.GetAt(uint32_t(index))->GetValue();
    }

    bool Remove(const K& key) override
    {
        Bucket& bucket = BucketOf(key);
        const int32_t index = IndexIn(bucket, key);
        if (index < 0)
            return false;
        bucket.RemoveRange(uint32_t(index), 1);
        --m_count;
        return true;
    }

    const Bucket& GetBucket(uint32_t index) const { return m_buckets[index & (BucketCount - 1)]; }

protected:
    Bucket& BucketOf(const K& key) { return m_buckets[uint32_t(std::invoke(Hash, key)) & (BucketCount - 1)]; }

    static int32_t IndexIn(Bucket& bucket, const K& key)
    {
        for (int32_t i = bucket.GetCount() - 1; i >= 0; --i)
        {
            const RCPtr<PairType>& pair = bucket.GetAt(uint32_t(i));
            if (pair && pair->GetKey() == key)
                return i;
        }
        return -1;
    }

private:
    int32_t m_count = 0;
    Bucket m_buckets[BucketCount];
};

} // namespace VX
