/*
 * Opens the settings library with dlopen, looks up each of its functions by name into a table, and
 * turns every operation into a call through that table, with UTF-16 strings converted to UTF-8.
 * Until Load has opened the library, or after Unload, the table is gone and every operation
 * returns E_FAIL (DoesNodeExist returns false). Text results go through ReadText, which calls once
 * more with the size the library asks for. The destructor unloads the library, so it stays open
 * only while the proxy lives.
 */
#include "VXFramework/System/PrefwardenProxy.h"

#include <dlfcn.h>
#include <memory>
#include <type_traits>
#include <vector>

#include "Prefwarden/Prefwarden.h"
#include "VXFramework/Platform/Folders.h"
#include "VXFramework/Utilities/Storage/Path.h"

namespace VX
{

// The library's table, with the number of its functions that were found.
struct CPrefwardenProxy::Functions : PrefwardenFunctions
{
    // Raised during Load for each name dlsym finds; it equals PREFWARDEN_FUNCTION_COUNT only when
    // every function was found.
    int32_t bound = 0;
};

// The pointer types of the table are those of the declared functions.
#define VX_PREFWARDEN_SAME_TYPE(name)                                                                        \
    static_assert(std::is_same_v<Prefwarden##name##Fn, decltype(&::name)>, #name);
// Checks at compile time that each table pointer has the type of the declared function, so a
// changed declaration breaks the build.
PREFWARDEN_FUNCTIONS(VX_PREFWARDEN_SAME_TYPE)
#undef VX_PREFWARDEN_SAME_TYPE
static_assert(sizeof(PrefwardenFunctions) == PREFWARDEN_FUNCTION_COUNT * sizeof(PrefwardenWriteIniFileFn),
              "the list holds every function");

namespace
{

// The returned string is a temporary that lives until the end of the full expression, so its
// c_str() stays valid for a call made in the same statement.
std::string Utf8(const String& text)
{
    return std::string(text.ToUTF8().GetData());
}

// A missing symbol leaves a null pointer, which each operation checks before calling; only found
// symbols raise the count.
template <class F> void Bind(void* module, const char* name, F& function, int32_t& bound)
{
    function = reinterpret_cast<F>(dlsym(module, name));
    if (function)
        ++bound;
}

// The library's text results: function(arguments..., buffer, size, &needed), first with a buffer
// of FirstBufferSize bytes and on -2 with one of the size it asked for. The text is taken only on
// success; otherwise it stays as it was. A function that was not bound gives E_FAIL.
template <class F, class... Arguments> VXRESULT ReadText(F function, String& text, Arguments... arguments)
{
    if (!function)
        return E_FAIL;
    // Puts the buffer, its size and the needed-size pointer after the caller's arguments, in the
    // order the library's text functions take them.
    const auto call = [&](char* buffer, int32_t size, int32_t* needed)
    { return function(arguments..., buffer, size, needed); };
    std::vector<char> buffer(CPrefwardenProxy::FirstBufferSize, 0);
    int32_t needed = 0;
    int32_t result = call(buffer.data(), int32_t(buffer.size()), &needed);
    if (result == CPrefwardenProxy::ResultBufferTooSmall)
    {
        // A needed size of zero, below zero or above 64 MiB is not acted on, and the -2 is
        // returned with the text unchanged. Example: needed 3000 allocates 3000 bytes and calls
        // again.
        if (needed <= 0 || needed > 64 * 1024 * 1024)
            return result;
        buffer.assign(size_t(needed), 0);
        int32_t neededAgain = 0;
        result = call(buffer.data(), needed, &neededAgain);
        // On the retry only a negative result fails, whereas the first call must return exactly 0.
        if (result < 0)
            return result;
    }
    else if (result != 0)
        return result;
    // The text ends at its zero, and never beyond the buffer.
    buffer.back() = 0;
    // The result returned here is 0, or the retry's code, which is not negative.
    text = String(buffer.data());
    return result;
}

} // namespace

CPrefwardenProxy::CPrefwardenProxy() = default;

CPrefwardenProxy::~CPrefwardenProxy()
{
    // Closes the library handle, so no function pointer of the table outlives the proxy.
    Unload();
}

// Joins the folder, or the program's folder when it is empty, with LibraryName, adding a slash
// only where one is missing.
std::string CPrefwardenProxy::LibraryPath(const String& folder)
{
    std::string path = ToNativePath(folder.IsEmpty() ? Platform::GetProgramFolder() : folder);
    // An empty native path becomes "/", so the name is then looked for at the root.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + LibraryName;
}

VXRESULT CPrefwardenProxy::Load(const String& folder)
{
    // A second Load keeps the library that is already open, even when another folder is given.
    if (m_module)
        return S_FALSE;
    const std::string path = LibraryPath(folder);
    // Always an absolute path: a bare name would be searched for along the library path.
    if (path.empty() || path[0] != '/')
        return E_FAIL;
    // RTLD_NOW resolves all of the library's symbols now, so missing dependencies fail here and
    // not at a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module)
        return E_FAIL;
    // Each Load gets a fresh table, so nothing from an earlier library remains.
    m_functions = std::make_unique<Functions>();
#define VX_PREFWARDEN_BIND(name) Bind(m_module, #name, m_functions->name, m_functions->bound);
    // When only some names are found, the result is E_FAIL, but the module and the found functions
    // stay and can still be called.
    PREFWARDEN_FUNCTIONS(VX_PREFWARDEN_BIND)
#undef VX_PREFWARDEN_BIND
    return m_functions->bound == PREFWARDEN_FUNCTION_COUNT ? S_OK : E_FAIL;
}

VXRESULT CPrefwardenProxy::Unload()
{
    if (!m_module)
        return S_FALSE;
    // The handle and the table are dropped whatever dlclose returns, so even a failed close leaves
    // the proxy unloaded.
    const int closed = dlclose(m_module);
    m_module = nullptr;
    m_functions.reset();
    return closed == 0 ? S_OK : E_FAIL;
}

int32_t CPrefwardenProxy::GetBoundFunctionCount() const
{
    // Zero while nothing is loaded; after a failed Load it shows how many functions were found.
    return m_functions ? m_functions->bound : 0;
}

// Each operation: a library that is not loaded, or a function that was not found, gives E_FAIL.
#define VX_PREFWARDEN_FUNCTION(member) (m_functions ? m_functions->member : nullptr)

VXRESULT CPrefwardenProxy::OpenIniFile(const String& path, const String& version, const String& productName,
                                       int32_t& handle)
{
    // Cleared first, so a failed open never leaves an earlier handle behind (0 is no handle).
    handle = 0;
    const auto function = VX_PREFWARDEN_FUNCTION(OpenIniFile);
    if (!function)
        return E_FAIL;
    // All three UTF-8 temporaries live until this call returns, and the library writes the handle.
    return function(Utf8(path).c_str(), Utf8(version).c_str(), Utf8(productName).c_str(), &handle);
}

VXRESULT CPrefwardenProxy::WriteIniFile(int32_t handle)
{
    const auto function = VX_PREFWARDEN_FUNCTION(WriteIniFile);
    return function ? function(handle) : E_FAIL;
}

bool CPrefwardenProxy::DoesNodeExist(int32_t handle, const String& keyPath)
{
    const auto function = VX_PREFWARDEN_FUNCTION(DoesNodeExist);
    // False both for a node that does not exist and for a library that is not loaded.
    return function ? function(handle, Utf8(keyPath).c_str()) : false;
}

VXRESULT CPrefwardenProxy::CloseIniFile(int32_t handle, int32_t flag)
{
    const auto function = VX_PREFWARDEN_FUNCTION(CloseIniFile);
    return function ? function(handle, flag) : E_FAIL;
}

VXRESULT CPrefwardenProxy::GetIniValueInt(int32_t handle, const String& keyPath, int32_t defaultValue,
                                          int32_t& value)
{
    // The default is set before the call, so an unloaded library still yields the default value.
    value = defaultValue;
    const auto function = VX_PREFWARDEN_FUNCTION(GetIniValueInt);
    return function ? function(handle, Utf8(keyPath).c_str(), defaultValue, &value) : E_FAIL;
}

VXRESULT CPrefwardenProxy::SetIniValueInt(int32_t handle, const String& keyPath, int32_t value)
{
    const auto function = VX_PREFWARDEN_FUNCTION(SetIniValueInt);
    return function ? function(handle, Utf8(keyPath).c_str(), value) : E_FAIL;
}

VXRESULT CPrefwardenProxy::GetIniValueStr(int32_t handle, const String& keyPath, const String& defaultText,
                                          String& text)
{
    text = defaultText;
    // Kept in locals because their pointers are passed to both library calls that ReadText may
    // make.
    const std::string key = Utf8(keyPath);
    const std::string fallback = Utf8(defaultText);
    return ReadText(VX_PREFWARDEN_FUNCTION(GetIniValueStr), text, handle, key.c_str(), fallback.c_str());
}

VXRESULT CPrefwardenProxy::SetIniValueStr(int32_t handle, const String& keyPath, const String& text)
{
    const auto function = VX_PREFWARDEN_FUNCTION(SetIniValueStr);
    return function ? function(handle, Utf8(keyPath).c_str(), Utf8(text).c_str()) : E_FAIL;
}

VXRESULT CPrefwardenProxy::GetKeyCount(int32_t handle, const String& path, int32_t& count)
{
    // Starts at 0, so a failed call reports no keys.
    count = 0;
    const auto function = VX_PREFWARDEN_FUNCTION(GetKeyCount);
    return function ? function(handle, Utf8(path).c_str(), &count) : E_FAIL;
}

VXRESULT CPrefwardenProxy::GetKeyNameAt(int32_t handle, const String& path, int32_t index, String& name)
{
    // The UTF-8 temporary lives through all of ReadText, including its retry, and name keeps its
    // old value on any failure.
    return ReadText(VX_PREFWARDEN_FUNCTION(GetKeyNameAt), name, handle, Utf8(path).c_str(), index);
}

VXRESULT CPrefwardenProxy::GetArrayCount(int32_t handle, const String& path, int32_t& count)
{
    // Starts at 0, so a failed call reports an empty array.
    count = 0;
    const auto function = VX_PREFWARDEN_FUNCTION(GetArrayCount);
    return function ? function(handle, Utf8(path).c_str(), &count) : E_FAIL;
}

VXRESULT CPrefwardenProxy::SetArrayCount(int32_t handle, const String& path, int32_t count)
{
    const auto function = VX_PREFWARDEN_FUNCTION(SetArrayCount);
    return function ? function(handle, Utf8(path).c_str(), count) : E_FAIL;
}

VXRESULT CPrefwardenProxy::GetArrayItemAt(int32_t handle, const String& path, int32_t index, String& text)
{
    // Same as GetKeyNameAt: text changes only when the library succeeds.
    return ReadText(VX_PREFWARDEN_FUNCTION(GetArrayItemAt), text, handle, Utf8(path).c_str(), index);
}

VXRESULT CPrefwardenProxy::SetArrayItemAt(int32_t handle, const String& path, int32_t index,
                                          const String& text)
{
    const auto function = VX_PREFWARDEN_FUNCTION(SetArrayItemAt);
    return function ? function(handle, Utf8(path).c_str(), index, Utf8(text).c_str()) : E_FAIL;
}

VXRESULT CPrefwardenProxy::RemoveArrayItemAt(int32_t handle, const String& path, int32_t index)
{
    const auto function = VX_PREFWARDEN_FUNCTION(RemoveArrayItemAt);
    return function ? function(handle, Utf8(path).c_str(), index) : E_FAIL;
}

#undef VX_PREFWARDEN_FUNCTION

} // namespace VX
