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

    VXRESULT Load(const String& folder) override;
    VXRESULT Unload() override;
    VXRESULT OpenIniFile(const String& path, const String& version, const String& productName,
                         int32_t& handle) override;
    VXRESULT WriteIniFile(int32_t handle) override;
    bool DoesNodeExist(int32_t handle, const String& keyPath) override;
    VXRESULT CloseIniFile(int32_t handle, int32_t flag) override;
    VXRESULT GetIniValueInt(int32_t handle, const String& keyPath, int32_t defaultValue, int32_t& value) override;
    VXRESULT SetIniValueInt(int32_t handle, const String& keyPath, int32_t value) override;
    VXRESULT GetIniValueStr(int32_t handle, const String& keyPath, const String& defaultText, String& text) override;
    VXRESULT SetIniValueStr(int32_t handle, const String& keyPath, const String& text) override;
    VXRESULT GetKeyCount(int32_t handle, const String& path, int32_t& count) override;
    VXRESULT GetKeyNameAt(int32_t handle, const String& path, int32_t index, String& name) override;
    VXRESULT GetArrayCount(int32_t handle, const String& path, int32_t& count) override;
    VXRESULT SetArrayCount(int32_t handle, const String& path, int32_t count) override;
    VXRESULT GetArrayItemAt(int32_t handle, const String& path, int32_t index, String& text) override;
    VXRESULT SetArrayItemAt(int32_t handle, const String& path, int32_t index, const String& text) override;
    VXRESULT RemoveArrayItemAt(int32_t handle, const String& path, int32_t index) override;

    CPrefwardenProxy& GetProxy() { return *m_proxy; }

private:
    LPrefwarden();

    CPrefwardenProxy* m_proxy;
};

} // namespace VX
