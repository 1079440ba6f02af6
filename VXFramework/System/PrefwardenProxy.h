#pragma once

#include <memory>
#include "VXFramework/System/IPrefwarden.h"

namespace VX
{

// Loads libprefwarden.so by absolute path, binds its 15 functions by name and converts strings.
// While the library is not loaded, and for any function that was not found, an operation does
// nothing but set its outputs (0, the default, or the text unchanged) and returns E_FAIL (false
// for DoesNodeExist). A text result that does not fit the first buffer (-2 with the needed size)
// is read again with a buffer of that size.
class CPrefwardenProxy : public IPrefwarden
{
public:
    static constexpr const char* LibraryName = "libprefwarden.so";
    // Results of the library that the proxy relies on.
    static constexpr int32_t ResultBufferTooSmall = -2;
    static constexpr int32_t FirstBufferSize = 1024;

    CPrefwardenProxy();
    CPrefwardenProxy(const CPrefwardenProxy&) = delete;
    CPrefwardenProxy& operator=(const CPrefwardenProxy&) = delete;
    ~CPrefwardenProxy() override;

    // 1 when loaded already. Else loads folder + "/" + LibraryName (folder empty: the program's
    // folder; the library is never searched for by bare name): 0 when it loaded and all 15
    // functions were found, else E_FAIL (a library that loaded is kept even when functions are missing).
    VXRESULT Load(const String& folder) override;
    // 1 when not loaded; else 0, or E_FAIL when dlclose fails.
    VXRESULT Unload() override;
    bool IsLoaded() const { return m_module != nullptr; }
    // The number of functions bound (15 after a full load).
    int32_t GetBoundFunctionCount() const;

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

    // The library path Load uses for a folder.
    static std::string LibraryPath(const String& folder);

private:
    struct Functions;

    void* m_module = nullptr;
    std::unique_ptr<Functions> m_functions;
};

} // namespace VX
