#pragma once

#include "VXFramework/Notification/NotificationHandler.h"
#include "VXFramework/ObjectBase/RCPtr.h"

#include <cstdint>

namespace VX
{

// The same steps written out by hand, for a class that overrides ReceiveNotification and
// UnregisterNotification itself (the framework's classes use LControl::CreateLevel instead): the
// level's handler is made in the class's Initialize (a second Initialize replaces it and drops the
// old map), offered a notification before the base levels, and cleared of a pair together with all
// other levels.

// Makes a new handler for the level and releases the previous one; false when none could be made.
template <class T> bool CreateLevelHandler(RCPtr<LNotificationHandler<T>>& level, T* owner)
{
    RCPtr<LNotificationHandler<T>> created = LNotificationHandler<T>::Create(owner);
    if (created.Get() != level.Get())
        level = created;
    return static_cast<bool>(level);
}

// The level's result for the notification: 0 when it has no entry (the base levels see it then).
template <class T>
int32_t OfferToLevel(const RCPtr<LNotificationHandler<T>>& level,
                     const ConstRCPtr<LNotificationDistributor>& sender,
                     const ConstRCPtr<LNotification>& notification)
{
    return level ? level->HandleNotification(sender, notification) : 0;
}

template <class T>
void RemoveFromLevel(const RCPtr<LNotificationHandler<T>>& level, const LNotificationDistributor* sender,
                     NID nid)
{
    if (level && nid)
        level->RemoveHandler(sender, nid);
}

} // namespace VX
