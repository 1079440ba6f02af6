#include "VXFramework/ObjectBase/RefCountedObject.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

std::string TypeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

String ObjectToString(const LRefCountedObject* object)
{
    if (!object)
        return EmptyString;
    return object->ToString();
}

String LRefCountedObject::ToString() const
{
    const std::string text =
        "LRefCountedObject::ToString() not overridden. Returning TypeName: " + TypeName(typeid(*this));
    return String(text.c_str());
}

void LRefCountedObject::Undo()
{
    VX_THROW(std::logic_error, "Undo() not implemented for RefCountedObject");
}

int32_t LRefCountedObject::AddRef()
{
    return m_refCount.fetch_add(1) + 1;
}

int32_t LRefCountedObject::Release()
{
    for (;;)
    {
        int32_t refs = m_refCount.load();
        const int32_t internalRefs = m_internalRefCount.load();
        // The caller holds the one reference there is: nobody else can count the object up or
        // down any more, so it goes without an atomic round trip.
        if (refs == 1 && internalRefs == 0)
        {
            m_refCount.store(0, std::memory_order_relaxed);
            return Finish(this, 0);
        }
        // Only the caller's reference is not an internal one: let the object drop its own links first.
        // Without internal references there is nothing to drop, and the decrement below decides.
        if (internalRefs > 0 && refs - internalRefs == 1)
        {
            int32_t expected = 0;
            if (m_releaseGuard.compare_exchange_strong(expected, 1))
            {
                if (m_internalRefCount.load() > 0)
                    ReleaseInternalReferences();
                if (m_refCount.load() != 1)
                {
                    // Not all dropped: clear the guard so that a later release retries.
                    expected = 1;
                    m_releaseGuard.compare_exchange_strong(expected, 0);
                }
                return Finish(this, m_refCount.fetch_sub(1) - 1);
            }
        }
        // Decrement only from the count the decision was made on: when two holders release at
        // once, the one that loses re-reads and may be the one that finds itself last.
        if (m_refCount.compare_exchange_weak(refs, refs - 1))
            return Finish(this, refs - 1);
    }
}

int32_t LRefCountedObject::Finish(LRefCountedObject* object, int32_t left)
{
    // Static on purpose: once the caller's reference is gone another holder may free the object,
    // so nothing may touch it (not even a member call) unless this was the last reference.
    if (left == 0)
        delete object;
    return left;
}

VXRESULT LRefCountedObject::OnlyCallerReferenceLeft() const noexcept
{
    return m_internalRefCount.load() == 0 && m_refCount.load() == 1 ? S_OK : E_FAIL;
}

VXRESULT LRefCountedObject::ReleaseInternalReferences()
{
    return OnlyCallerReferenceLeft();
}

RCPtr<LRefCountedObject> LRefCountedObject::CreateCopy() const
{
    VX_THROW(std::logic_error, "CreateCopy() not implemented for RefCountedObject");
}

void LRefCountedObject::SetUnshareable(bool unshareable)
{
    // Marking a shared object private would leave its other holders sharing it anyway.
    if (unshareable && m_refCount.load() > 1)
        VX_THROW(std::runtime_error, "");
    m_shareable.store(!unshareable);
}

} // namespace VX
