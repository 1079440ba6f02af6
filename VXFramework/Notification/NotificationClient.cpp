#include "VXFramework/Notification/NotificationClient.h"

#include <algorithm>

#include "VXFramework/Notification/NotificationDistributor.h"

namespace VX
{

LNotificationClient::LNotificationClient() = default;

LNotificationClient::~LNotificationClient() = default;

VXRESULT LNotificationClient::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                                  const ConstRCPtr<LNotification>& notification)
{
    return S_OK;
}

VXRESULT LNotificationClient::UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                                     NID nid)
{
    // Registration state is the relationship's, not the sender's content.
    return Unregister(const_cast<LNotificationDistributor*>(sender.Get()), nid);
}

VXRESULT LNotificationClient::ReleaseInternalReferences()
{
    // A last release runs in destructors: short of memory, what cannot be undone stays registered
    // and keeps this client until its distributors let it go.
    try
    {
        UnregisterAll();
    }
    catch (...)
    {
    }
    return OnlyCallerReferenceLeft();
}

NID LNotificationClient::Register(LNotificationDistributor* distributor, const char16_t* name, int32_t mask)
{
    if (!distributor)
        return nullptr;
    const NID nid = NIDTable::Intern(name);
    if (!nid)
        return nullptr;
    // Room in the list of distributors before the registration exists: a registration is never
    // left without its listing here (it could not be undone).
    if (!IsListedWith(distributor) && m_distributors.size() == m_distributors.capacity())
        m_distributors.reserve(std::max<size_t>(4, m_distributors.capacity() * 2));
    const VXRESULT result = distributor->RegisterClient(this, nid, mask);
    if (result == S_OK)
    {
        // The entry's reference to this client is one of its own links.
        AddInternalReference();
        ++m_registrationCount;
    }
    if ((result == S_OK || result == S_FALSE) && !IsListedWith(distributor))
        m_distributors.push_back(distributor);
    return nid;
}

VXRESULT LNotificationClient::Unregister(LNotificationDistributor* distributor, NID nid)
{
    if (m_registrationCount == 0)
        return S_FALSE;
    if (!distributor || !nid)
        return E_INVALIDARG;
    // Registered, so owned: holding this object and the distributor across the call is safe.
    const RCPtr<LNotificationClient> self(this);
    RCPtr<LNotificationDistributor> keepDistributor;
    if (distributor->GetRefCount() > 0)
        keepDistributor = distributor;
    const VXRESULT result = distributor->UnregisterClient(this, nid);
    if (result == S_OK)
    {
        // During UnregisterAll (from a handler it set off) the registration's reference was
        // already given up, and the count ends at zero there.
        if (!m_unregisteringAll)
        {
            RemoveInternalReference();
            --m_registrationCount;
        }
        if (!distributor->IsClientRegistered(this))
        {
            const auto found = std::find(m_distributors.begin(), m_distributors.end(), distributor);
            if (found != m_distributors.end())
                m_distributors.erase(found);
        }
    }
    return result;
}

int32_t LNotificationClient::UnregisterAll()
{
    if (m_registrationCount == 0)
        return 0;
    const RCPtr<LNotificationClient> self(this);
    // Every registration's reference goes before any entry lets go of this client; an Unregister or
    // UnregisterAll that a handler makes meanwhile removes registrations without taking them again.
    const bool outermost = !m_unregisteringAll;
    if (outermost)
    {
        for (int32_t i = 0; i < m_registrationCount; ++i)
            RemoveInternalReference();
        m_unregisteringAll = true;
    }
    int32_t removed = 0;
    try
    {
        while (!m_distributors.empty())
        {
            LNotificationDistributor* distributor = m_distributors.back();
            const int32_t count = distributor->UnregisterClientFromAll(this);
            if (count > 0)
                removed += count;
            // Listed until all of it is undone (a handler's Unregister may have unlisted it already).
            const auto found = std::find(m_distributors.begin(), m_distributors.end(), distributor);
            if (found != m_distributors.end())
                m_distributors.erase(found);
        }
    }
    catch (...)
    {
        if (outermost)
        {
            // Short of memory, half-way: what is still registered takes its references back, so
            // that the counts stay those of the registrations that are left.
            int32_t left = 0;
            for (const LNotificationDistributor* distributor : m_distributors)
                left += distributor->CountClientRegistrations(this);
            for (int32_t i = 0; i < left; ++i)
                AddInternalReference();
            m_registrationCount = left;
            m_unregisteringAll = false;
        }
        throw;
    }
    if (outermost)
    {
        m_unregisteringAll = false;
        m_registrationCount = 0;
    }
    return removed;
}

bool LNotificationClient::IsListedWith(const LNotificationDistributor* distributor) const
{
    return std::find(m_distributors.begin(), m_distributors.end(), distributor) != m_distributors.end();
}

} // namespace VX
