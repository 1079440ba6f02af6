#pragma once

#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/System/PrefwardenProxy.h"

namespace VX
{

// The settings manager the application holds: a counted object forwarding each operation to its
// own CPrefwardenProxy.
class LPrefwarden : public IPrefwarden, public virtual LRefCountedObject
{
public:
    static RCPtr<LPrefwarden> Create() { return RCPtr<LPrefwarden>(new LPrefwarden()); }

    LPrefwarden(const LPrefwarden&) = delete;
    LPrefwarden& operator=(const LPrefwarden&) = delete;
    ~LPrefwarden() override;

    VX_PREFWARDEN_OPERATIONS(VX_PREFWARDEN_OVERRIDE)

    CPrefwardenProxy& GetProxy() { return *m_proxy; }

private:
    LPrefwarden();

    CPrefwardenProxy* m_proxy;
};

} // namespace VX
