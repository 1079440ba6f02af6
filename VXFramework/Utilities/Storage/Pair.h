#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <typeinfo>
#include <utility>

namespace VX
{

// The text of a value as its run-time type name ("int", "long", a class name): what the entries
// of the hashed lists show, since their keys need no text of their own.
template <class T> String ToString(const T&)
{
    return String(TypeName(typeid(T)).c_str());
}

// Two plain values, such as the (id, text) entries that string tables hand over.
template <class A, class B> struct Pair
{
    Pair() = default;
    Pair(const A& a, const B& b) : first(a), second(b) {}
    bool operator==(const Pair&) const = default;

    A first{};
    B second{};
};

// A reference-counted (key, value) pair: the entries of the hashed lists. Its text is
// KeyToString of its key. It cannot be copied.
template <class K, class V, String (*KeyToString)(const K&)> class LPair : public virtual LRefCountedObject
{
public:
    static RCPtr<LPair> Create(const K& key, const V& value) { return RCPtr<LPair>(new LPair(key, value)); }

    LPair(const LPair&) = delete;
    LPair& operator=(const LPair&) = delete;

    String ToString() const override { return KeyToString(m_key); }

    const K& GetKey() const { return m_key; }
    V& GetValue() { return m_value; }
    const V& GetValue() const { return m_value; }

private:
    LPair(const K& key, const V& value) : m_key(key), m_value(value) {}

    K m_key;
    V m_value;
};

} // namespace VX
