/*
 * Creates a center that is set as its own distributor before any caller sees it; its teardown
 * detaches clients before shutting the queue down.
 */
#include "VXFramework/Notification/NotificationCenter.h"

namespace VX
{

LNotificationCenter::LNotificationCenter(const char16_t* name) : m_name(name) {}

RCPtr<LNotificationCenter> LNotificationCenter::Create(const char16_t* name)
{
    RCPtr<LNotificationCenter> center(new LNotificationCenter(name));
    center->SetDistributor(center.Get());
    return center;
}

VXRESULT LNotificationCenter::ReleaseInternalReferences()
{
    DetachAllClients();
    Shutdown();
    return OnlyCallerReferenceLeft();
}

} // namespace VX
