#pragma once

#include "VXFramework/Notification/Notification.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

class LNotificationDistributor;

// The two operations a distributor calls on whoever registered with it.
class LNotificationReceiver : public virtual LRefCountedObject
{
public:
    // A null sender means the notification was handed to the receiver itself.
    virtual VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                         const ConstRCPtr<LNotification>& notification) = 0;
    // Asks the receiver to drop its registration with sender for nid.
    virtual VXRESULT UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, NID nid) = 0;
};

} // namespace VX
