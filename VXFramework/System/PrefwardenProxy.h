#pragma once

#include <memory>
#include <string>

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

    // Load: 1 when loaded already. Else loads folder + "/" + LibraryName (folder empty: the program's
    // folder; the library is never searched for by bare name): 0 when it loaded and all 15
    // functions were found, else E_FAIL (a library that loaded is kept even when functions are missing).
    // Unload: 1 when not loaded; else 0, or E_FAIL when dlclose fails.
    VX_PREFWARDEN_OPERATIONS(VX_PREFWARDEN_OVERRIDE)

    bool IsLoaded() const { return m_module != nullptr; }
    // The number of functions bound (15 after a full load).
    int32_t GetBoundFunctionCount() const;

    // The library path Load uses for a folder.
    static std::string LibraryPath(const String& folder);

private:
    struct Functions;

    void* m_module = nullptr;
    std::unique_ptr<Functions> m_functions;
};

} // namespace VX
