#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

// Anything with a text form.
class IStringable
{
public:
    virtual ~IStringable() = default;
    virtual String ToString() const = 0;
};

class IUndoable : public IStringable
{
public:
    virtual void Undo() = 0;
};

// Base of every reference-counted object. Derive from it virtually, so that an object with
// several counted bases has one set of counters.
class LRefCountedObject : public IUndoable
{
public:
    LRefCountedObject() noexcept = default;
    // A copy is a new object: it gets fresh counters and is shareable.
    LRefCountedObject(const LRefCountedObject&) noexcept : LRefCountedObject() {}
    LRefCountedObject& operator=(const LRefCountedObject&) noexcept { return *this; }
    ~LRefCountedObject() override = default;

    String ToString() const override;
    void Undo() override;

    virtual int32_t AddRef();
    virtual int32_t Release();
    // Drops the references the object's own infrastructure holds on it; runs when only those remain.
    virtual VXRESULT ReleaseInternalReferences();
    virtual RCPtr<LRefCountedObject> CreateCopy() const;

    void AddInternalReference() noexcept { m_internalRefCount.fetch_add(1); }
    void RemoveInternalReference() noexcept { m_internalRefCount.fetch_sub(1); }

    // Marks the object private to its one holder (copy-on-write) or shareable again.
    void SetUnshareable(bool unshareable);

    int32_t GetRefCount() const noexcept { return m_refCount.load(); }
    int32_t GetInternalRefCount() const noexcept { return m_internalRefCount.load(); }
    bool IsShareable() const noexcept { return m_shareable.load(std::memory_order_relaxed); }

protected:
    // The test every hook answers with: 0 when only the caller's reference is left, else E_FAIL.
    VXRESULT OnlyCallerReferenceLeft() const noexcept;

private:
    static int32_t Finish(LRefCountedObject* object, int32_t left);

    std::atomic<int32_t> m_refCount{0};
    std::atomic<int32_t> m_internalRefCount{0};
    std::atomic<int32_t> m_releaseGuard{0};
    std::atomic<bool> m_shareable{true};
};

// A reference-counted box around one separately allocated value.
template <class T> class LHolder : public virtual LRefCountedObject
{
public:
    LHolder() : m_value(new T()) {}
    explicit LHolder(const T& value) : m_value(new T(value)) {}
    LHolder(const LHolder&) = delete;
    LHolder& operator=(const LHolder&) = delete;
    ~LHolder() override { delete m_value; }

    static RCPtr<LHolder> Create() { return RCPtr<LHolder>(new LHolder()); }
    static RCPtr<LHolder> Create(const T& value) { return RCPtr<LHolder>(new LHolder(value)); }

    T* Get() const noexcept { return m_value; }
    T& Value() const noexcept { return *m_value; }

private:
    T* m_value;
};

// A reference-counted object with one tag that its owner sets and reads.
class LTaggableObject : public virtual LRefCountedObject
{
public:
    LTaggableObject() = default;

    const RCPtr<LRefCountedObject>& GetTag() const noexcept { return m_tag; }
    void SetTag(const RCPtr<LRefCountedObject>& tag) { m_tag = tag; }

private:
    RCPtr<LRefCountedObject> m_tag;
};

// Makes a plain class reference counted.
template <class T, class Base = LRefCountedObject> class LWrapper : public T, public virtual Base
{
public:
    template <class... Args> explicit LWrapper(Args&&... args) : T(std::forward<Args>(args)...) {}
};

// A value held as an object whose text form comes from ToStringFn.
template <class T, String (*ToStringFn)(const T&), class Base = LTaggableObject>
class LWrapperStringable : public T, public virtual Base
{
public:
    template <class... Args> explicit LWrapperStringable(Args&&... args) : T(std::forward<Args>(args)...) {}

    typename Detail::WideString<T>::Type ToString() const override
    {
        return ToStringFn(static_cast<const T&>(*this));
    }
};

} // namespace VX
