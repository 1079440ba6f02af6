#pragma once

#include <exception>

#include "VXFramework/Notification/NotificationHandler.h"
#include "VXFramework/ObjectBase/Exception.h"

namespace VX
{

// Silences one (sender, id) entry of an owner level for a scope: the registration and the entry are
// removed on construction and put back, with the same mask, on destruction. A failing step throws.
template <class T> class CAutoNotificationDisabler
{
public:
    CAutoNotificationDisabler(const RCPtr<LNotificationHandler<T>>& handler, LNotificationDistributor* sender,
                              const char16_t* name)
        : m_handler(handler), m_sender(sender), m_nid(NIDTable::Intern(name))
    {
        if (!m_handler)
            return;
        T* owner = m_handler->GetOwner();
        m_saved = m_handler->FindHandler(m_sender, m_nid);
        if (m_sender)
            m_sender->GetClientMask(owner, m_nid, &m_mask);
        VX_THROW_FAILED_FROM(owner->Unregister(m_sender, m_nid),
                             "VX::CAutoNotificationDisabler::CAutoNotificationDisabler");
        m_handler->RemoveHandler(m_sender, m_nid);
    }

    CAutoNotificationDisabler(const CAutoNotificationDisabler&) = delete;
    CAutoNotificationDisabler& operator=(const CAutoNotificationDisabler&) = delete;

    ~CAutoNotificationDisabler() noexcept(false)
    {
        if (!m_handler || !m_saved)
            return;
        // Never throw while another exception unwinds: that would end the program. The entry is
        // put back if it can be (restoring it may need memory that is short).
        if (std::uncaught_exceptions() > 0)
        {
            try
            {
                m_handler->AddHandler(m_saved, m_sender, m_nid, m_mask);
            }
            catch (...)
            {
            }
            return;
        }
        const VXRESULT result = m_handler->AddHandler(m_saved, m_sender, m_nid, m_mask);
        VX_THROW_FAILED_FROM(result, "VX::CAutoNotificationDisabler::~CAutoNotificationDisabler");
    }

private:
    RCPtr<LNotificationHandler<T>> m_handler;
    LNotificationDistributor* m_sender;
    NID m_nid;
    typename LNotificationHandler<T>::Handler m_saved = nullptr;
    int32_t m_mask = 0;
};

} // namespace VX
