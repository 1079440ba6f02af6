#pragma once

#include "VXFramework/Utilities/Storage/HashedList.h"

#include <cstdint>

namespace VX
{

// The first pointer of a map pair as a plain object pointer; a null pair gives a null pointer.
template <class PairType> ConstRCPtr<LRefCountedObject> GetFirstRCPtr(const RCPtr<PairType>& pair)
{
    if (!pair)
        return ConstRCPtr<LRefCountedObject>();
    return ConstRCPtr<LRefCountedObject>(pair->GetKey());
}

// Keys of the object maps: the address of the key object's LRefCountedObject part.
template <class PairType, auto GetFirst> struct RCPtrHalfMapHelper
{
    static uintptr_t GetKey(const RCPtr<PairType>& pair)
    {
        return reinterpret_cast<uintptr_t>(GetFirst(pair).Get());
    }
    // Bits 4 to 11 of the address: objects are at least 16 bytes apart.
    static uint32_t GetHandleBits(uintptr_t key) { return GetBits<8, 4, uintptr_t>(key); }
};

// A hashed list of counted pairs keyed by the identity of their first object.
template <class PairType, auto GetFirst, int Bits>
class RCPtrHalfMap
    : public HashedList<RCPtr<PairType>, uintptr_t, &RCPtrHalfMapHelper<PairType, GetFirst>::GetKey, Bits,
                        &RCPtrHalfMapHelper<PairType, GetFirst>::GetHandleBits>
{
};

// A map from objects, by identity, to counted references. The map holds a reference to every
// key object, so two distinct objects are distinct keys even when equal in content.
template <class K, class V, int Bits>
class RCPtrMap
    : public RCPtrHalfMap<LPair<ConstRCPtr<K>, RCPtr<V>, &ToString<ConstRCPtr<K>>>,
                          &GetFirstRCPtr<LPair<ConstRCPtr<K>, RCPtr<V>, &ToString<ConstRCPtr<K>>>>, Bits>
{
public:
    using MapPair = LPair<ConstRCPtr<K>, RCPtr<V>, &ToString<ConstRCPtr<K>>>;

    // The stored (key, value) pair, or the shared null pointer.
    const RCPtr<MapPair>& FindPair(const ConstRCPtr<K>& key)
    {
        const RCPtr<MapPair>* found = this->Find(AddressOf(key), nullptr);
        return found ? *found : RCPtr<MapPair>::Null;
    }

    bool RemoveKey(const ConstRCPtr<K>& key) { return this->Remove(AddressOf(key)); }

    // The stored value, or the shared null pointer; nothing is added.
    const RCPtr<V>& GetValue(const ConstRCPtr<K>& key)
    {
        const RCPtr<MapPair>& pair = FindPair(key);
        return pair ? pair->GetValue() : RCPtr<V>::Null;
    }

    // True when the key was new; a stored key gets the new pair in place of its old one.
    bool SetValue(const ConstRCPtr<K>& key, const RCPtr<V>& value)
    {
        return this->Add(MapPair::Create(key, value));
    }

private:
    static uintptr_t AddressOf(const ConstRCPtr<K>& key)
    {
        return reinterpret_cast<uintptr_t>(static_cast<const LRefCountedObject*>(key.Get()));
    }
};

} // namespace VX
