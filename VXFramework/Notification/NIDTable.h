#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "VXFramework/ObjectBase/Mutex.h"
#include "VXFramework/Utilities/Storage/StringFwd.h"

namespace VX {

// A notification id: the address of an interned name. Ids are equal exactly when the addresses are.
using NID = const char16_t*;

// The process-wide lock of the id table and the notification pool. It is never destroyed, so that
// objects released during static destruction can still take it.
Mutex& FrameworkMutex();

// The process-wide table of interned notification names. Entries are never removed or moved, so an
// id stays valid for the life of the process.
class NIDTable
{
public:
    NIDTable(const NIDTable&) = delete;
    NIDTable& operator=(const NIDTable&) = delete;

    static NIDTable& Get();

    // The id of a name: the same text always gives the same address; an id gives itself back.
    // A null or empty name gives a null id.
    static NID Intern(const char16_t* name);
    static NID Intern(const String& name);

    int32_t GetCount() const;

private:
    NIDTable() = default;
    NID InternLocked(const char16_t* name);

    // A deque never moves its elements, so neither heap nor short-string text moves.
    std::deque<std::u16string> m_entries;
    std::unordered_set<const char16_t*> m_ids;
    std::unordered_map<std::u16string_view, NID> m_byText;
};

} // namespace VX
