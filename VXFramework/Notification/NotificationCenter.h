#pragma once

#include "VXFramework/Notification/NotificationDistributor.h"
#include "VXFramework/Notification/NotificationQueue.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// A named queue that is its own distributor: clients register with the center and receive what
// is posted to it when its queue is processed.
class LNotificationCenter : public LNotificationDistributor, public LNotificationQueue
{
public:
    static RCPtr<LNotificationCenter> Create(const char16_t* name);

    const String& GetName() const noexcept { return m_name; }

    // Runs when only internal references remain: detaches every client and shuts the queue down.
    VXRESULT ReleaseInternalReferences() override;

private:
    explicit LNotificationCenter(const char16_t* name);

    String m_name;
};

} // namespace VX
