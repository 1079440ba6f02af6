#pragma once

#include <cstdint>
#include <vector>

#include "VXFramework/Notification/NotificationReceiver.h"

namespace VX
{

// A receiver that registers with distributors, one id at a time. Each registration is an internal
// reference of the client, so a client kept alive only by its registrations unregisters everywhere
// when its last outside reference goes, and is then freed.
class LNotificationClient : public LNotificationReceiver
{
public:
    LNotificationClient();
    LNotificationClient(const LNotificationClient&) = delete;
    LNotificationClient& operator=(const LNotificationClient&) = delete;
    ~LNotificationClient() override;

    // Does nothing; derived classes answer their notifications here.
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override;
    // Unregisters from sender for nid.
    VXRESULT UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, NID nid) override;
    VXRESULT ReleaseInternalReferences() override;

    // The interned id, or null for a null distributor or name; the id also when the distributor refused.
    NID Register(LNotificationDistributor* distributor, const char16_t* name, int32_t mask = 0);
    // 1 when the client holds no registration, E_INVALIDARG for null arguments, else the distributor's
    // result.
    VXRESULT Unregister(LNotificationDistributor* distributor, NID nid);
    // The number of registrations removed.
    int32_t UnregisterAll();

    int32_t GetRegistrationCount() const noexcept { return m_registrationCount; }
    bool IsListedWith(const LNotificationDistributor* distributor) const;

private:
    int32_t m_registrationCount = 0;
    // UnregisterAll is under way: the references of the registrations are already given up.
    bool m_unregisteringAll = false;
    // Each distributor this client is registered with, once; no references held (the
    // registrations themselves keep the distributors alive).
    std::vector<LNotificationDistributor*> m_distributors;
};

} // namespace VX
