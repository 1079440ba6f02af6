/*
 * libprefwarden: the settings library.
 *
 * The updater loads this library at run time by absolute path and binds the 15 functions below by
 * name; nothing else is exported. Every function is safe to call from any thread (one lock guards
 * all state) and never throws.
 *
 * Strings
 *   Every string crossing this interface (file paths, version, product name, key paths, values) is
 *   narrow, zero-terminated UTF-8. Buffer sizes and needed sizes count bytes, terminating zero
 *   included. A file path may use '/' or '\' as its separator; '\' is read as '/'.
 *
 * Handles
 *   OpenIniFile issues a positive int handle; 0 is never a handle. Any other value (never issued,
 *   already closed, negative) fails with PW_E_HANDLE and changes nothing.
 *
 * Key paths
 *   Names separated by '/': "CurrentSkinIndex" is a key at the top of the file,
 *   "Window/Main/Width" the key "Width" in the section "Window/Main". A name is 1 to
 *   PW_MAX_NAME_LENGTH bytes of anything but '/' and NUL (spaces, '=', '[', ']', ';', non-ASCII are
 *   fine); empty names ("a//b", "/a", "a/") and paths deeper than PW_MAX_PATH_DEPTH fail with
 *   PW_E_ARG. For GetKeyCount and GetKeyNameAt an empty path (or NULL) means the top of the file.
 *
 *   Each node holds either a value (text; integers are stored as decimal text) or an array of texts,
 *   or nothing, and may have child nodes. Setting a value on an array node (or an array on a value
 *   node) replaces what it held. There is no removal of nodes; only array items are removed.
 *   Child names are listed in byte order.
 *
 * Results
 *   PW_OK (0) on success. PW_DEFAULT (1): nothing readable is stored there, the caller's default
 *   was given. Negative values are failures; outputs are then 0 (counts, handles, needed sizes),
 *   the default (GetIniValueInt) or an empty text (buffers of at least one byte).
 *   PW_E_BUFFER (-2): the buffer was too small; *needed holds the size required. Call again with a
 *   buffer of that size. A NULL buffer or a size <= 0 asks for the size only.
 *
 * Saving
 *   Changes live in memory until WriteIniFile, CloseIniFile with a non-zero flag, or the unloading
 *   of the library (dlclose or normal process exit), which saves every file with unsaved changes.
 *   A save writes a temporary file in the same folder, syncs it, renames it over the file and syncs
 *   the folder, so the file on disk is always either the old or the new version, whole. A failed
 *   save leaves the old file and keeps the changes in memory. Temporary files that a killed save
 *   left behind (".<name>.tmp<pid>-<n>", ours, whose writer is no longer running) are removed by
 *   the next save of that file.
 *
 * File format (UTF-8 text, '\n' line ends; "\r\n" is read too, a leading BOM is skipped)
 *     ; Flashwright settings, version 1_0_0        <- written from the product name and version
 *     CurrentSkinIndex=2                           <- keys at the top of the file
 *     [Window/Main]                                <- section: the path of the keys below it
 *     Width=800
 *     Recent[]=2                                   <- array: its count, then every item
 *     Recent[0]=/home/me/a.bin
 *     Recent[1]=/home/me/b.bin
 *   Lines starting with ';' or '#' are comments; "[]" returns to the top of the file. Spaces and
 *   tabs around names and values are ignored. Escapes, in names and values:
 *     \\  \n  \r  \t  and \xHH for any other byte (control bytes always; in names also
 *     '=' '[' ']' ';' '#' '/'; a space or tab that begins or ends a name or value).
 *   Any other byte, UTF-8 included, is written as it is.
 *
 *   Reading never fails on content. What cannot be read is skipped and reads as the default:
 *   a line without '=', a bad escape, a raw control byte or NUL, an over-long name or value, an
 *   unterminated last line (a cut-off file), keys under a malformed section header (up to the next
 *   good one), an array without its count line or whose items are not exactly 0 to count-1 (in
 *   any order). The last of duplicate lines wins. A file larger than PW_MAX_FILE_SIZE does not open
 *   (PW_E_IO), so it is never written over. A save never writes more than PW_MAX_FILE_SIZE bytes
 *   (PW_E_LIMIT instead).
 */
#ifndef PREFWARDEN_PREFWARDEN_H
#define PREFWARDEN_PREFWARDEN_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef PREFWARDEN_BUILDING
#define PW_API __attribute__((visibility("default")))
#else
#define PW_API
#endif

#define PW_OK 0
#define PW_DEFAULT 1
#define PW_SET_ASIDE 2 /* OpenIniFile: the file was not settings text; a copy is kept as "<path>.damaged" */
#define PW_E_HANDLE (-1)
#define PW_E_BUFFER (-2)
#define PW_E_ARG (-3)       /* NULL where a string or output is needed, malformed key path, bad count */
#define PW_E_NOT_FOUND (-4) /* no such node, array, key index or item index */
#define PW_E_IO (-5)        /* the file could not be read or saved */
#define PW_E_LIMIT (-6)     /* one of the limits below would be exceeded */
#define PW_E_MEMORY (-7)

#define PW_MAX_OPEN_FILES 64
#define PW_MAX_FILE_SIZE (4 * 1024 * 1024)
#define PW_MAX_VALUE_SIZE (1024 * 1024) /* bytes of one value or array item */
#define PW_MAX_NAME_LENGTH 255
#define PW_MAX_PATH_DEPTH 16
#define PW_MAX_ARRAY_COUNT 65536
#define PW_MAX_NODES 65536 /* nodes of one file */

#ifdef __cplusplus
extern "C"
{
#endif

    /* Reads the file (a missing file opens empty; one that exists but cannot be read, is not a
       regular file or is larger than PW_MAX_FILE_SIZE fails with PW_E_IO). A file that is not
       settings text (a NUL or another control byte than tab, CR and LF) is first copied whole to
       "<path>.damaged" (replacing an older copy) and PW_SET_ASIDE is returned; what can be read
       from it is read as always. When the copy cannot be written the open fails with PW_E_IO, so
       the file is never written over. version and productName (NULL = empty) head the
       saved file. */
    PW_API int32_t OpenIniFile(const char* path, const char* version, const char* productName,
                               int32_t* handle);
    /* Saves the file now, changed or not. */
    PW_API int32_t WriteIniFile(int32_t handle);
    /* flag != 0: saves unsaved changes first; when that save fails the handle stays open. flag == 0
       drops them. */
    PW_API int32_t CloseIniFile(int32_t handle, int32_t flag);
    PW_API bool DoesNodeExist(int32_t handle, const char* keyPath);
    /* Decimal text within int32 range, optional sign; anything else gives the default and PW_DEFAULT. */
    PW_API int32_t GetIniValueInt(int32_t handle, const char* keyPath, int32_t defaultValue, int32_t* value);
    PW_API int32_t SetIniValueInt(int32_t handle, const char* keyPath, int32_t value);
    /* No value at keyPath: the default (NULL = "") is copied and the result is PW_DEFAULT. */
    PW_API int32_t GetIniValueStr(int32_t handle, const char* keyPath, const char* defaultText, char* buffer,
                                  int32_t bufferSize, int32_t* needed);
    PW_API int32_t SetIniValueStr(int32_t handle, const char* keyPath, const char* text);
    /* Child nodes of the node at path (sections, values and arrays alike). */
    PW_API int32_t GetKeyCount(int32_t handle, const char* path, int32_t* count);
    PW_API int32_t GetKeyNameAt(int32_t handle, const char* path, int32_t index, char* buffer,
                                int32_t bufferSize, int32_t* needed);
    PW_API int32_t GetArrayCount(int32_t handle, const char* path, int32_t* count);
    /* Creates the array when needed; growing adds empty items, shrinking drops the last ones. */
    PW_API int32_t SetArrayCount(int32_t handle, const char* path, int32_t count);
    PW_API int32_t GetArrayItemAt(int32_t handle, const char* path, int32_t index, char* buffer,
                                  int32_t bufferSize, int32_t* needed);
    /* index == count appends (and creates the array at index 0); a larger index is PW_E_NOT_FOUND. */
    PW_API int32_t SetArrayItemAt(int32_t handle, const char* path, int32_t index, const char* text);
    /* Later items move down by one. */
    PW_API int32_t RemoveArrayItemAt(int32_t handle, const char* path, int32_t index);

    /* Pointer types for binding the functions by name. */
    typedef int32_t (*PrefwardenOpenIniFileFn)(const char*, const char*, const char*, int32_t*);
    typedef int32_t (*PrefwardenWriteIniFileFn)(int32_t);
    typedef int32_t (*PrefwardenCloseIniFileFn)(int32_t, int32_t);
    typedef bool (*PrefwardenDoesNodeExistFn)(int32_t, const char*);
    typedef int32_t (*PrefwardenGetIniValueIntFn)(int32_t, const char*, int32_t, int32_t*);
    typedef int32_t (*PrefwardenSetIniValueIntFn)(int32_t, const char*, int32_t);
    typedef int32_t (*PrefwardenGetIniValueStrFn)(int32_t, const char*, const char*, char*, int32_t,
                                                  int32_t*);
    typedef int32_t (*PrefwardenSetIniValueStrFn)(int32_t, const char*, const char*);
    typedef int32_t (*PrefwardenGetKeyCountFn)(int32_t, const char*, int32_t*);
    typedef int32_t (*PrefwardenGetKeyNameAtFn)(int32_t, const char*, int32_t, char*, int32_t, int32_t*);
    typedef int32_t (*PrefwardenGetArrayCountFn)(int32_t, const char*, int32_t*);
    typedef int32_t (*PrefwardenSetArrayCountFn)(int32_t, const char*, int32_t);
    typedef int32_t (*PrefwardenGetArrayItemAtFn)(int32_t, const char*, int32_t, char*, int32_t, int32_t*);
    typedef int32_t (*PrefwardenSetArrayItemAtFn)(int32_t, const char*, int32_t, const char*);
    typedef int32_t (*PrefwardenRemoveArrayItemAtFn)(int32_t, const char*, int32_t);

/* The 15 functions as one list, X(name) for each, so that a program binding them by name (dlsym)
   names each once; the pointer type of name is Prefwarden<name>Fn. */
#define PREFWARDEN_FUNCTIONS(X)                                                                              \
    X(OpenIniFile)                                                                                           \
    X(WriteIniFile)                                                                                          \
    X(CloseIniFile)                                                                                          \
    X(DoesNodeExist)                                                                                         \
    X(GetIniValueInt)                                                                                        \
    X(SetIniValueInt)                                                                                        \
    X(GetIniValueStr)                                                                                        \
    X(SetIniValueStr)                                                                                        \
    X(GetKeyCount)                                                                                           \
    X(GetKeyNameAt)                                                                                          \
    X(GetArrayCount)                                                                                         \
    X(SetArrayCount)                                                                                         \
    X(GetArrayItemAt)                                                                                        \
    X(SetArrayItemAt)                                                                                        \
    X(RemoveArrayItemAt)

#define PREFWARDEN_FUNCTION_COUNT 15

/* The functions bound by name; null for one the loaded library lacks. */
#define PREFWARDEN_FUNCTION_POINTER(name) Prefwarden##name##Fn name;
    typedef struct PrefwardenFunctions
    {
        PREFWARDEN_FUNCTIONS(PREFWARDEN_FUNCTION_POINTER)
    } PrefwardenFunctions;
#undef PREFWARDEN_FUNCTION_POINTER

#ifdef __cplusplus
}
#endif

#endif
