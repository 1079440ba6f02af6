#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Utilities/Storage/StringFwd.h"

namespace VX
{

class LRefCountedObject;
template <class T, class P> class RCPtr;

// Defined with the string class available: an object's text, the empty string for null.
String ObjectToString(const LRefCountedObject* object);
// The run-time type name as the platform spells it (demangled).
std::string TypeName(const std::type_info& type);

namespace Detail
{
// The wide string as a type that depends on T: its completeness is needed only where it is used.
template <class T> struct WideString
{
    using Type = String;
};

// Dependent on T so that LRefCountedObject need only be complete where a pointer is used.
template <class T> inline LRefCountedObject* AsObject(T* object) noexcept
{
    return object;
}
} // namespace Detail

// Intrusive pointer with read access; holds one counted reference while not null.
template <class T, class P = T*> class ConstRCPtr
{
    template <class, class> friend class ConstRCPtr;
    template <class, class> friend class RCPtr;

public:
    constexpr ConstRCPtr() noexcept : m_ptr(nullptr) {}
    constexpr ConstRCPtr(std::nullptr_t) noexcept : m_ptr(nullptr) {}
    ConstRCPtr(const T* object) : m_ptr(const_cast<T*>(object)) { AddRefStepOnConstruction(); }
    ConstRCPtr(const ConstRCPtr& other) : m_ptr(other.m_ptr) { AddRefStepOnConstruction(); }
    // A move hands the reference over: no count changes, and the source is left null.
    ConstRCPtr(ConstRCPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <class U, class Q>
    requires std::is_convertible_v<U*, T*> ConstRCPtr(const ConstRCPtr<U, Q>& other) : m_ptr(other.m_ptr)
    {
        AddRefStepOnConstruction();
    }

    ~ConstRCPtr()
    {
        if (m_ptr)
            Detail::AsObject(m_ptr)->Release();
    }

    ConstRCPtr& operator=(const ConstRCPtr& other)
    {
        Assign(other.m_ptr);
        return *this;
    }

    ConstRCPtr& operator=(ConstRCPtr&& other) noexcept
    {
        MoveFrom(other);
        return *this;
    }

    // From another pointee type: up-casts convert, down-casts go through the run-time type.
    template <class U, class Q> ConstRCPtr& operator=(const ConstRCPtr<U, Q>& other)
    {
        if constexpr (std::is_convertible_v<U*, T*>)
        {
            Assign(other.m_ptr);
        }
        else
        {
            const ConstRCPtr converted(CastFrom(other));
            Assign(converted.m_ptr);
        }
        return *this;
    }

    const T* operator->() const noexcept { return m_ptr; }
    const T& operator*() const noexcept { return *m_ptr; }
    const T* Get() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    bool IsNull() const noexcept { return m_ptr == nullptr; }

    // Copy-on-write: a pointer that shares an unshareable object takes a private copy of it.
    void Unshare();

    // Exchanges the held objects; no count changes.
    void Swap(ConstRCPtr& other) noexcept
    {
        P held = m_ptr;
        m_ptr = other.m_ptr;
        other.m_ptr = held;
    }

    typename Detail::WideString<T>::Type ToString() const
    {
        return ObjectToString(m_ptr ? Detail::AsObject(m_ptr) : nullptr);
    }

protected:
    // Stores the object and counts it; on a failed copy nothing has changed (strong guarantee).
    void Assign(T* object)
    {
        if (object == m_ptr)
            return;
        T* old = m_ptr;
        m_ptr = object;
        if (m_ptr)
        {
            try
            {
                AddRefStep();
            }
            catch (...)
            {
                // The pointer may hold the new object or a half-made copy; give it back.
                if (m_ptr)
                    Detail::AsObject(m_ptr)->Release();
                m_ptr = old;
                throw;
            }
        }
        if (old)
            Detail::AsObject(old)->Release();
    }

    // Takes over other's reference, then releases the one held before.
    void MoveFrom(ConstRCPtr& other) noexcept
    {
        if (&other == this)
            return;
        T* old = m_ptr;
        m_ptr = other.m_ptr;
        other.m_ptr = nullptr;
        if (old)
            Detail::AsObject(old)->Release();
    }

    void AddRefStep()
    {
        if (!m_ptr)
            return;
        auto* object = Detail::AsObject(m_ptr);
        object->AddRef();
        if (!object->IsShareable())
            Unshare();
    }

    void AddRefStepOnConstruction()
    {
        try
        {
            AddRefStep();
        }
        catch (...)
        {
            // No destructor runs for a pointer whose construction failed: drop its reference here.
            if (m_ptr)
                Detail::AsObject(m_ptr)->Release();
            throw;
        }
    }

    template <class U, class Q> static RCPtr<T, T*> CastFrom(const ConstRCPtr<U, Q>& other);

    P m_ptr;
};

// Intrusive pointer with modifying access.
template <class T, class P = T*> class RCPtr : public ConstRCPtr<T, P>
{
    using Base = ConstRCPtr<T, P>;
    template <class, class> friend class RCPtr;

public:
    // The shared null pointer of this pointee type, returned by getters that have nothing.
    static const RCPtr Null;

    constexpr RCPtr() noexcept = default;
    constexpr RCPtr(std::nullptr_t) noexcept {}
    RCPtr(T* object) : Base(object) {}
    RCPtr(const RCPtr& other) : Base(other) {}
    RCPtr(RCPtr&& other) noexcept : Base(std::move(other)) {}
    template <class U, class Q>
    requires std::is_convertible_v<U*, T*> RCPtr(const RCPtr<U, Q>& other) : Base(other) {}

    RCPtr& operator=(const RCPtr& other)
    {
        this->Assign(other.m_ptr);
        return *this;
    }

    RCPtr& operator=(RCPtr&& other) noexcept
    {
        this->MoveFrom(other);
        return *this;
    }

    template <class U, class Q> RCPtr& operator=(const RCPtr<U, Q>& other)
    {
        if constexpr (std::is_convertible_v<U*, T*>)
        {
            this->Assign(other.m_ptr);
        }
        else
        {
            const RCPtr converted(Base::CastFrom(other));
            this->Assign(converted.m_ptr);
        }
        return *this;
    }

    // Takes over a reference the caller has already counted (a pool or a list handing its own
    // reference on): no count changes.
    static RCPtr Adopt(T* object) noexcept
    {
        RCPtr adopted;
        adopted.m_ptr = object;
        return adopted;
    }

    T* operator->() const noexcept { return this->m_ptr; }
    T& operator*() const noexcept { return *this->m_ptr; }
    T* Get() const noexcept { return this->m_ptr; }

    // Only with a pointer of the same kind, so that no read-only holder gains write access.
    void Swap(RCPtr& other) noexcept { Base::Swap(other); }
};

template <class T, class P> const RCPtr<T, P> RCPtr<T, P>::Null{};

// Checked down-cast (or cross-cast) by run-time type; null when the object is no T.
template <class To, class From, class Q> RCPtr<To, To*> DynamicCast(const ConstRCPtr<From, Q>& source)
{
    return RCPtr<To, To*>(dynamic_cast<To*>(const_cast<From*>(source.Get())));
}

template <class T, class P>
template <class U, class Q>
RCPtr<T, T*> ConstRCPtr<T, P>::CastFrom(const ConstRCPtr<U, Q>& other)
{
    return DynamicCast<T>(other);
}

template <class T, class P> void ConstRCPtr<T, P>::Unshare()
{
    if (!m_ptr || Detail::AsObject(m_ptr)->GetRefCount() <= 1)
        return;
    {
        // A failing CreateCopy throws before anything has changed.
        const RCPtr<LRefCountedObject, LRefCountedObject*> copy = Detail::AsObject(m_ptr)->CreateCopy();
        const RCPtr<T, T*> cast = DynamicCast<T>(copy);
        if (cast.Get() != m_ptr)
        {
            T* old = m_ptr;
            m_ptr = cast.Get();
            AddRefStep();
            Detail::AsObject(old)->Release();
        }
    }
    if (!m_ptr)
    {
        const std::string name = TypeName(typeid(T));
        const std::string method = "VX::ConstRCPtr<class " + name + ",class " + name + " *>::Unshare";
        VX_THROW_FROM(std::logic_error, name, method);
    }
}

template <class T, class P, class U, class Q>
bool operator==(const ConstRCPtr<T, P>& a, const ConstRCPtr<U, Q>& b) noexcept
{
    return a.Get() == b.Get();
}
template <class T, class P> bool operator==(const ConstRCPtr<T, P>& a, std::nullptr_t) noexcept
{
    return a.Get() == nullptr;
}
template <class T, class P, class U> bool operator==(const ConstRCPtr<T, P>& a, const U* b) noexcept
{
    return a.Get() == b;
}

} // namespace VX
