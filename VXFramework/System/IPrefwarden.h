/*
 * Lists the settings library's seventeen operations once, as an X-macro, and expands that list
 * into the pure interface IPrefwarden and into override declarations for implementing classes.
 * Each entry gives the result type, the name, the parameter list in parentheses and the matching
 * argument list in parentheses. The argument list lets a further macro generate bodies that pass
 * the same arguments on, as LPrefwarden does to reach its CPrefwardenProxy. An operation is added
 * or changed only here: the interface and every class expanding VX_PREFWARDEN_OVERRIDE follow it,
 * and each such class then needs a definition for the new signature. Results come back as
 * VXRESULT, except DoesNodeExist, and outputs such as handles, counts and texts go through
 * reference parameters.
 */
#pragma once

#include <cstdint>

#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/String.h"

// The 17 operations, declared once for the interface and each class that implements it:
// X(result, name, (parameters), (arguments)). The folder of Load holds libprefwarden.so (empty: the
// program's folder).
#define VX_PREFWARDEN_OPERATIONS(X)                                                                          \
    X(VXRESULT, Load, (const String& folder), (folder))                                                      \
    X(VXRESULT, Unload, (), ())                                                                              \
    X(VXRESULT, OpenIniFile,                                                                                 \
      (const String& path, const String& version, const String& productName, int32_t& handle),               \
      (path, version, productName, handle))                                                                  \
    X(VXRESULT, WriteIniFile, (int32_t handle), (handle))                                                    \
    X(bool, DoesNodeExist, (int32_t handle, const String& keyPath), (handle, keyPath))                       \
    X(VXRESULT, CloseIniFile, (int32_t handle, int32_t flag), (handle, flag))                                \
    X(VXRESULT, GetIniValueInt,                                                                              \
      (int32_t handle, const String& keyPath, int32_t defaultValue, int32_t& value),                         \
      (handle, keyPath, defaultValue, value))                                                                \
    X(VXRESULT, SetIniValueInt, (int32_t handle, const String& keyPath, int32_t value),                      \
      (handle, keyPath, value))                                                                              \
    X(VXRESULT, GetIniValueStr,                                                                              \
      (int32_t handle, const String& keyPath, const String& defaultText, String& text),                      \
      (handle, keyPath, defaultText, text))                                                                  \
    X(VXRESULT, SetIniValueStr, (int32_t handle, const String& keyPath, const String& text),                 \
      (handle, keyPath, text))                                                                               \
    X(VXRESULT, GetKeyCount, (int32_t handle, const String& path, int32_t& count), (handle, path, count))    \
    X(VXRESULT, GetKeyNameAt, (int32_t handle, const String& path, int32_t index, String& name),             \
      (handle, path, index, name))                                                                           \
    X(VXRESULT, GetArrayCount, (int32_t handle, const String& path, int32_t& count), (handle, path, count))  \
    X(VXRESULT, SetArrayCount, (int32_t handle, const String& path, int32_t count), (handle, path, count))   \
    X(VXRESULT, GetArrayItemAt, (int32_t handle, const String& path, int32_t index, String& text),           \
      (handle, path, index, text))                                                                           \
    X(VXRESULT, SetArrayItemAt, (int32_t handle, const String& path, int32_t index, const String& text),     \
      (handle, path, index, text))                                                                           \
    X(VXRESULT, RemoveArrayItemAt, (int32_t handle, const String& path, int32_t index), (handle, path, index))

// Makes one entry a pure virtual declaration. The argument list is unused here, because only the
// signature matters.
#define VX_PREFWARDEN_PURE(result, name, parameters, arguments) virtual result name parameters = 0;
// Makes one entry an override declaration in an implementing class. Because of override, a
// signature that drifts from the interface fails to compile.
#define VX_PREFWARDEN_OVERRIDE(result, name, parameters, arguments) result name parameters override;

namespace VX
{

// The settings library's operations as the application uses them. Strings are UTF-16 here and
// UTF-8 in the library. A file handle is the library's int, 0 for none.
class IPrefwarden
{
public:
    // Virtual so that an implementation deleted through an IPrefwarden pointer runs its own
    // destructor, such as LPrefwarden's, which deletes its proxy.
    virtual ~IPrefwarden() = default;

    // All seventeen operations as pure virtuals, in the order of the list.
    VX_PREFWARDEN_OPERATIONS(VX_PREFWARDEN_PURE)
};

} // namespace VX
