#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "VXFramework/ObjectBase/Mutex.h"
#include "VXFramework/Utilities/Storage/StringFwd.h"

namespace VX
{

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
    // An open-addressed index of the ids by their text. Slots are only ever filled, each once, so
    // a reader needs no lock: it sees an id whole or not at all, and an id it misses (one being
    // added, or one in a larger index that replaced this one) it looks for again under the lock.
    struct Index
    {
        explicit Index(size_t size) : mask(size - 1), slots(size) {}
        const size_t mask;
        std::vector<std::atomic<NID>> slots;
    };

    NIDTable();
    // The id of the text in index, or null when it is not there.
    static NID Find(const Index& index, const char16_t* name, size_t length, size_t hash);
    NID InternLocked(const char16_t* name, size_t length, size_t hash);

    // A deque never moves its elements, so neither heap nor short-string text moves.
    std::deque<std::u16string> m_entries;
    std::atomic<Index*> m_index;
    // Indexes a larger one replaced; a reader may still be looking through one, so they are kept.
    std::vector<Index*> m_retired;
};

} // namespace VX
