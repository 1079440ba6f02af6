#pragma once

#include <cstdint>

#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// The settings library's operations as the application uses them. Strings are UTF-16 here and
// UTF-8 in the library. A file handle is the library's int, 0 for none.
class IPrefwarden
{
public:
    using String = StringT<char16_t, char>;

    virtual ~IPrefwarden() = default;

    // The folder holding libprefwarden.so; empty: the program's folder.
    virtual VXRESULT Load(const String& folder) = 0;
    virtual VXRESULT Unload() = 0;
    virtual VXRESULT OpenIniFile(const String& path, const String& version, const String& productName,
                                 int32_t& handle) = 0;
    virtual VXRESULT WriteIniFile(int32_t handle) = 0;
    virtual bool DoesNodeExist(int32_t handle, const String& keyPath) = 0;
    virtual VXRESULT CloseIniFile(int32_t handle, int32_t flag) = 0;
    virtual VXRESULT GetIniValueInt(int32_t handle, const String& keyPath, int32_t defaultValue,
                                    int32_t& value) = 0;
    virtual VXRESULT SetIniValueInt(int32_t handle, const String& keyPath, int32_t value) = 0;
    virtual VXRESULT GetIniValueStr(int32_t handle, const String& keyPath, const String& defaultText,
                                    String& text) = 0;
    virtual VXRESULT SetIniValueStr(int32_t handle, const String& keyPath, const String& text) = 0;
    virtual VXRESULT GetKeyCount(int32_t handle, const String& path, int32_t& count) = 0;
    virtual VXRESULT GetKeyNameAt(int32_t handle, const String& path, int32_t index, String& name) = 0;
    virtual VXRESULT GetArrayCount(int32_t handle, const String& path, int32_t& count) = 0;
    virtual VXRESULT SetArrayCount(int32_t handle, const String& path, int32_t count) = 0;
    virtual VXRESULT GetArrayItemAt(int32_t handle, const String& path, int32_t index, String& text) = 0;
    virtual VXRESULT SetArrayItemAt(int32_t handle, const String& path, int32_t index, const String& text) = 0;
    virtual VXRESULT RemoveArrayItemAt(int32_t handle, const String& path, int32_t index) = 0;
};

} // namespace VX
