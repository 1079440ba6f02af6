// The exported C functions: argument checks and the lock; the work is done by the classes.
#include "Prefwarden/Prefwarden.h"

#include "Prefwarden/HandleTable.h"
#include "Prefwarden/IniTree.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

using prefwarden::HandleTable;
using prefwarden::IniTree;
using Node = IniTree::Node;

namespace
{

// Nothing may unwind into C callers; only allocation can throw below.
template <class F> int32_t Guarded(F&& body)
{
    try
    {
        return body();
    }
    catch (...)
    {
        // The exception is not inspected; any throw reports PW_E_MEMORY.
        return PW_E_MEMORY;
    }
}

// Outputs are reset up front, so every failure, including a bad handle or path, leaves an empty
// string and a needed of 0.
void ClearText(char* buffer, int32_t bufferSize, int32_t* needed)
{
    if (needed != nullptr)
        *needed = 0;
    if (buffer != nullptr && bufferSize > 0)
        buffer[0] = '\0';
}

int32_t CopyText(std::string_view text, char* buffer, int32_t bufferSize, int32_t* needed, int32_t result)
{
    // needed counts the terminator. "abc" needs 4, so a buffer of 3 gets PW_E_BUFFER with needed
    // 4, and the buffer keeps what ClearText left.
    std::size_t size = text.size() + 1;
    if (needed != nullptr)
        *needed = static_cast<int32_t>(size);
    if (buffer == nullptr || bufferSize <= 0 || static_cast<std::size_t>(bufferSize) < size)
        return PW_E_BUFFER;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    // The caller's result passes through, which tells a stored value (PW_OK) from a default
    // (PW_DEFAULT).
    return result;
}

bool ParseInt(std::string_view text, int32_t& value)
{
    // from_chars takes a '-' but no '+'; one sign at most.
    bool plus = !text.empty() && text[0] == '+';
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || text[0] == '+' || (plus && text[0] == '-'))
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed and fit int32_t. "+5" gives 5, while "++5", "+-5", "5x", "
    // 5" and "99999999999" all fail.
    return ec == std::errc() && ptr == end;
}

int32_t CheckText(const char* text)
{
    if (text == nullptr)
        return PW_E_ARG;
    // strlen stops at the first NUL, so a stored text never holds one.
    return std::strlen(text) > PW_MAX_VALUE_SIZE ? PW_E_LIMIT : PW_OK;
}

Node* ArrayAt(HandleTable::OpenFile& file, const IniTree::Path& path)
{
    Node* node = file.tree.Find(path);
    // Null for a missing node and for a node that is not an array.
    return node != nullptr && node->kind == Node::Kind::Array ? node : nullptr;
}

// The common start of every call on an open file: the lock and a live handle.
template <class F> int32_t WithFile(int32_t handle, F&& body)
{
    return Guarded(
        [&]
        {
            HandleTable& table = HandleTable::Instance();
            // The lock is held across the whole body, including a save to disk.
            auto lock = table.Lock();
            HandleTable::OpenFile* file = table.Find(handle);
            if (file == nullptr)
                return PW_E_HANDLE;
            return body(table, *file);
        });
}

// The same for keyed calls, with a well-formed path.
template <class F> int32_t WithPath(int32_t handle, const char* path, bool allowEmpty, F&& body)
{
    return WithFile(handle,
                    [&](HandleTable&, HandleTable::OpenFile& file)
                    {
                        IniTree::Path names;
                        if (int32_t result = IniTree::SplitPath(path, allowEmpty, names); result != PW_OK)
                            return result;
                        return body(file, names);
                    });
}

// Stores a value at path; the file becomes dirty only when the value changes.
int32_t StoreValue(HandleTable::OpenFile& file, const IniTree::Path& path, std::string_view text)
{
    Node* node = file.tree.FindOrCreate(path);
    if (node == nullptr)
        return PW_E_LIMIT;
    // A node just created by FindOrCreate has kind None, so it is always set. Storing the same
    // value again leaves dirty as it was.
    if (node->kind != Node::Kind::Value || node->value != text)
    {
        node->SetValue(std::string(text));
        file.dirty = true;
    }
    return PW_OK;
}

} // namespace

extern "C"
{

    PW_API int32_t OpenIniFile(const char* path, const char* version, const char* productName,
                               int32_t* handle)
    {
        // The handle is zeroed before any other check, so every failure leaves the caller 0.
        if (handle == nullptr)
            return PW_E_ARG;
        *handle = 0;
        if (path == nullptr || *path == '\0')
            return PW_E_ARG;
        return Guarded(
            [&]
            {
                std::string normalized(path);
                // Backslashes become '/' before the path reaches the table.
                std::replace(normalized.begin(), normalized.end(), '\\', '/');
                HandleTable& table = HandleTable::Instance();
                auto lock = table.Lock();
                // A null version or product name is stored as empty, so the saved file's first
                // line then names neither.
                return table.Open(std::move(normalized), version ? version : "",
                                  productName ? productName : "", *handle);
            });
    }

    PW_API int32_t WriteIniFile(int32_t handle)
    {
        return WithFile(handle,
                        [](HandleTable& table, HandleTable::OpenFile& file) { return table.Save(file); });
    }

    PW_API int32_t CloseIniFile(int32_t handle, int32_t flag)
    {
        return WithFile(handle,
                        [&](HandleTable& table, HandleTable::OpenFile& file)
                        {
                            // With flag 0 the changes are discarded.
                            if (flag != 0 && file.dirty)
                            {
                                // A failed save keeps the handle so the changes are not lost.
                                int32_t result = table.Save(file);
                                if (result != PW_OK)
                                    return result;
                            }
                            // The tree is freed, and later calls with this handle get PW_E_HANDLE.
                            table.Close(handle);
                            return PW_OK;
                        });
    }

    PW_API bool DoesNodeExist(int32_t handle, const char* keyPath)
    {
        // A node of any kind counts, a bare section included. Every error, such as a bad handle or
        // path, reads as false.
        return WithPath(handle, keyPath, false,
                        [](HandleTable::OpenFile& file, const IniTree::Path& path)
                        { return file.tree.Find(path) != nullptr ? 1 : 0; }) == 1;
    }

    PW_API int32_t GetIniValueInt(int32_t handle, const char* keyPath, int32_t defaultValue, int32_t* value)
    {
        if (value == nullptr)
            return PW_E_ARG;
        *value = defaultValue;
        return WithPath(handle, keyPath, false,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& path)
                        {
                            const Node* node = file.tree.Find(path);
                            int32_t parsed = 0;
                            // A missing node, a non-value node or text ParseInt rejects all give
                            // PW_DEFAULT.
                            if (node == nullptr || node->kind != Node::Kind::Value ||
                                !ParseInt(node->value, parsed))
                                return PW_DEFAULT;
                            *value = parsed;
                            return PW_OK;
                        });
    }

    PW_API int32_t SetIniValueInt(int32_t handle, const char* keyPath, int32_t value)
    {
        return WithPath(handle, keyPath, false,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& path)
                        { return StoreValue(file, path, std::to_string(value)); });
    }

    PW_API int32_t GetIniValueStr(int32_t handle, const char* keyPath, const char* defaultText, char* buffer,
                                  int32_t bufferSize, int32_t* needed)
    {
        ClearText(buffer, bufferSize, needed);
        return WithPath(handle, keyPath, false,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& path)
                        {
                            const Node* node = file.tree.Find(path);
                            if (node != nullptr && node->kind == Node::Kind::Value)
                                return CopyText(node->value, buffer, bufferSize, needed, PW_OK);
                            // A null default reads as empty. The result is PW_DEFAULT, or
                            // PW_E_BUFFER when the buffer is too small.
                            return CopyText(defaultText != nullptr ? defaultText : "", buffer, bufferSize,
                                            needed, PW_DEFAULT);
                        });
    }

    PW_API int32_t SetIniValueStr(int32_t handle, const char* keyPath, const char* text)
    {
        return WithPath(handle, keyPath, false,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& path)
                        {
                            // The text is checked after the handle and path, so those errors are
                            // reported first.
                            if (int32_t result = CheckText(text); result != PW_OK)
                                return result;
                            return StoreValue(file, path, text);
                        });
    }

    PW_API int32_t GetKeyCount(int32_t handle, const char* path, int32_t* count)
    {
        if (count == nullptr)
            return PW_E_ARG;
        *count = 0;
        // A null or empty path means the root. Children of every kind are counted.
        return WithPath(handle, path, true,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& names)
                        {
                            const Node* node = file.tree.Find(names);
                            if (node == nullptr)
                                return PW_E_NOT_FOUND;
                            *count = static_cast<int32_t>(node->children.size());
                            return PW_OK;
                        });
    }

    PW_API int32_t GetKeyNameAt(int32_t handle, const char* path, int32_t index, char* buffer,
                                int32_t bufferSize, int32_t* needed)
    {
        ClearText(buffer, bufferSize, needed);
        return WithPath(handle, path, true,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& names)
                        {
                            const Node* node = file.tree.Find(names);
                            if (node == nullptr || index < 0 ||
                                static_cast<std::size_t>(index) >= node->children.size())
                                return PW_E_NOT_FOUND;
                            // Indices follow sorted name order, so they stay stable only while no
                            // key is added. Each call walks the map from the start.
                            auto it = std::next(node->children.begin(), index);
                            return CopyText(it->first, buffer, bufferSize, needed, PW_OK);
                        });
    }

    PW_API int32_t GetArrayCount(int32_t handle, const char* path, int32_t* count)
    {
        if (count == nullptr)
            return PW_E_ARG;
        *count = 0;
        return WithPath(handle, path, false,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& names)
                        {
                            const Node* node = ArrayAt(file, names);
                            if (node == nullptr)
                                return PW_E_NOT_FOUND;
                            *count = static_cast<int32_t>(node->items.size());
                            return PW_OK;
                        });
    }

    PW_API int32_t SetArrayCount(int32_t handle, const char* path, int32_t count)
    {
        return WithPath(handle, path, false,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& names)
                        {
                            if (count < 0)
                                return PW_E_ARG;
                            if (count > PW_MAX_ARRAY_COUNT)
                                return PW_E_LIMIT;
                            Node* node = file.tree.FindOrCreate(names);
                            if (node == nullptr)
                                return PW_E_LIMIT;
                            // An array already of this size is left alone and does not become
                            // dirty. Otherwise a value is dropped, and the items are cut or padded
                            // with empty strings, so 3 items with a count of 5 gain two empty
                            // items.
                            if (node->kind != Node::Kind::Array ||
                                node->items.size() != static_cast<std::size_t>(count))
                            {
                                node->MakeArray();
                                node->items.resize(static_cast<std::size_t>(count));
                                file.dirty = true;
                            }
                            return PW_OK;
                        });
    }

    PW_API int32_t GetArrayItemAt(int32_t handle, const char* path, int32_t index, char* buffer,
                                  int32_t bufferSize, int32_t* needed)
    {
        ClearText(buffer, bufferSize, needed);
        return WithPath(handle, path, false,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& names)
                        {
                            const Node* node = ArrayAt(file, names);
                            if (node == nullptr || index < 0 ||
                                static_cast<std::size_t>(index) >= node->items.size())
                                return PW_E_NOT_FOUND;
                            return CopyText(node->items[static_cast<std::size_t>(index)], buffer, bufferSize,
                                            needed, PW_OK);
                        });
    }

    PW_API int32_t SetArrayItemAt(int32_t handle, const char* path, int32_t index, const char* text)
    {
        return WithPath(handle, path, false,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& names)
                        {
                            if (int32_t result = CheckText(text); result != PW_OK)
                                return result;
                            Node* node = ArrayAt(file, names);
                            std::size_t size = node != nullptr ? node->items.size() : 0;
                            // An index equal to the size appends. With 2 items, index 2 appends
                            // and index 3 gives PW_E_NOT_FOUND.
                            if (index < 0 || static_cast<std::size_t>(index) > size)
                                return PW_E_NOT_FOUND;
                            if (static_cast<std::size_t>(index) == size)
                            {
                                if (size >= PW_MAX_ARRAY_COUNT)
                                    return PW_E_LIMIT;
                                // A value node at this path gives ArrayAt null and size 0. Index 0
                                // then finds it here, and MakeArray turns it into an array of one
                                // item, dropping the value.
                                if (node == nullptr && (node = file.tree.FindOrCreate(names)) == nullptr)
                                    return PW_E_LIMIT;
                                node->MakeArray();
                                node->items.emplace_back(text);
                            }
                            else if (node->items[static_cast<std::size_t>(index)] != text)
                                node->items[static_cast<std::size_t>(index)] = text;
                            else
                                return PW_OK;
                            file.dirty = true;
                            return PW_OK;
                        });
    }

    PW_API int32_t RemoveArrayItemAt(int32_t handle, const char* path, int32_t index)
    {
        return WithPath(handle, path, false,
                        [&](HandleTable::OpenFile& file, const IniTree::Path& names)
                        {
                            Node* node = ArrayAt(file, names);
                            if (node == nullptr || index < 0 ||
                                static_cast<std::size_t>(index) >= node->items.size())
                                return PW_E_NOT_FOUND;
                            // Later items move down one index.
                            node->items.erase(node->items.begin() + index);
                            file.dirty = true;
                            return PW_OK;
                        });
    }

} // extern "C"
