#pragma once

#include <cstdint>
#include <map>

#include "VXFramework/Notification/Handled.h"
#include "VXFramework/Notification/NotificationDistributor.h"
#include "VXFramework/Notification/Receivable.h"

namespace VX
{

// Maps (sender, id) to a member function of the owner T, a notification client. One map per class
// level; the owner's ReceiveNotification asks the most derived map first. User-interface thread only.
template <class T> class LNotificationHandler : public virtual LRefCountedObject
{
public:
    // Handled::Yes when the notification was handled.
    using Handler = Handled (T::*)(const ConstRCPtr<LNotificationDistributor>& sender,
                                   const ConstRCPtr<LNotification>& notification);

    // The map holds no reference to its owner: the owner holds the map.
    static RCPtr<LNotificationHandler> Create(T* owner)
    {
        return RCPtr<LNotificationHandler>(new LNotificationHandler(owner));
    }

    T* GetOwner() const noexcept { return m_owner; }

    // Registers the owner with sender for the id and enters the handler; an entry already present
    // keeps its handler. 0; E_INVALIDARG for a null sender; E_FAIL when the registration gave no id.
    VXRESULT AddHandler(Handler handler, LNotificationDistributor* sender, const char16_t* name,
                        int32_t mask = 0)
    {
        if (!sender)
            return E_INVALIDARG;
        const NID nid = m_owner->Register(sender, name, mask);
        if (!nid)
            return E_FAIL;
        m_handlers.emplace(Receivable(sender, nid), handler);
        return S_OK;
    }

    // Enters (no sender, id) for notifications handed straight to the owner; no registration.
    VXRESULT AddDirectHandler(Handler handler, const char16_t* name)
    {
        const NID nid = NIDTable::Intern(name);
        if (!nid)
            return E_FAIL;
        m_handlers.emplace(Receivable(nullptr, nid), handler);
        return S_OK;
    }

    // The handler's answer, or Handled::No when nothing is entered for (sender, id).
    Handled HandleNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                               const ConstRCPtr<LNotification>& notification)
    {
        if (!notification)
            return Handled::No;
        const auto found = m_handlers.find(Receivable(sender.Get(), NIDTable::Intern(notification->nid)));
        if (found == m_handlers.end())
            return Handled::No;
        return (m_owner->*(found->second))(sender, notification);
    }

    // Erases the entry; the registration with the sender stays (the owner unregisters separately).
    bool RemoveHandler(const LNotificationDistributor* sender, const char16_t* name)
    {
        const NID nid = NIDTable::Intern(name);
        if (!nid)
            return false;
        return m_handlers.erase(Receivable(sender, nid)) > 0;
    }

    // The entered handler, or null.
    Handler FindHandler(const LNotificationDistributor* sender, const char16_t* name) const
    {
        const NID nid = NIDTable::Intern(name);
        const auto found = m_handlers.find(Receivable(sender, nid));
        return found == m_handlers.end() ? nullptr : found->second;
    }

private:
    explicit LNotificationHandler(T* owner) : m_owner(owner) {}

    T* m_owner;
    std::map<Receivable, Handler> m_handlers;
};

} // namespace VX
