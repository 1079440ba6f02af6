#include "VXFramework/System/Prefwarden.h"

namespace VX
{

LPrefwarden::LPrefwarden() : m_proxy(new CPrefwardenProxy()) {}

LPrefwarden::~LPrefwarden()
{
    delete m_proxy;
}

VXRESULT LPrefwarden::Load(const String& folder)
{
    return m_proxy->Load(folder);
}
VXRESULT LPrefwarden::Unload()
{
    return m_proxy->Unload();
}
VXRESULT LPrefwarden::OpenIniFile(const String& path, const String& version, const String& productName,
                                  int32_t& handle)
{
    return m_proxy->OpenIniFile(path, version, productName, handle);
}
VXRESULT LPrefwarden::WriteIniFile(int32_t handle)
{
    return m_proxy->WriteIniFile(handle);
}
bool LPrefwarden::DoesNodeExist(int32_t handle, const String& keyPath)
{
    return m_proxy->DoesNodeExist(handle, keyPath);
}
VXRESULT LPrefwarden::CloseIniFile(int32_t handle, int32_t flag)
{
    return m_proxy->CloseIniFile(handle, flag);
}
VXRESULT LPrefwarden::GetIniValueInt(int32_t handle, const String& keyPath, int32_t defaultValue, int32_t& value)
{
    return m_proxy->GetIniValueInt(handle, keyPath, defaultValue, value);
}
VXRESULT LPrefwarden::SetIniValueInt(int32_t handle, const String& keyPath, int32_t value)
{
    return m_proxy->SetIniValueInt(handle, keyPath, value);
}
VXRESULT LPrefwarden::GetIniValueStr(int32_t handle, const String& keyPath, const String& defaultText, String& text)
{
    return m_proxy->GetIniValueStr(handle, keyPath, defaultText, text);
}
VXRESULT LPrefwarden::SetIniValueStr(int32_t handle, const String& keyPath, const String& text)
{
    return m_proxy->SetIniValueStr(handle, keyPath, text);
}
VXRESULT LPrefwarden::GetKeyCount(int32_t handle, const String& path, int32_t& count)
{
    return m_proxy->GetKeyCount(handle, path, count);
}
VXRESULT LPrefwarden::GetKeyNameAt(int32_t handle, const String& path, int32_t index, String& name)
{
    return m_proxy->GetKeyNameAt(handle, path, index, name);
}
VXRESULT LPrefwarden::GetArrayCount(int32_t handle, const String& path, int32_t& count)
{
    return m_proxy->GetArrayCount(handle, path, count);
}
VXRESULT LPrefwarden::SetArrayCount(int32_t handle, const String& path, int32_t count)
{
    return m_proxy->SetArrayCount(handle, path, count);
}
VXRESULT LPrefwarden::GetArrayItemAt(int32_t handle, const String& path, int32_t index, String& text)
{
    return m_proxy->GetArrayItemAt(handle, path, index, text);
}
VXRESULT LPrefwarden::SetArrayItemAt(int32_t handle, const String& path, int32_t index, const String& text)
{
    return m_proxy->SetArrayItemAt(handle, path, index, text);
}
VXRESULT LPrefwarden::RemoveArrayItemAt(int32_t handle, const String& path, int32_t index)
{
    return m_proxy->RemoveArrayItemAt(handle, path, index);
}

} // namespace VX
