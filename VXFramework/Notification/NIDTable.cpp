#include "VXFramework/Notification/NIDTable.h"

#include "VXFramework/Utilities/Storage/String.h"

#include <cstddef>
#include <cstdint>

namespace VX
{

Mutex& FrameworkMutex()
{
    static Mutex* const mutex = new Mutex();
    return *mutex;
}

NIDTable& NIDTable::Get()
{
    // Ids must outlive every static that holds one, so the table is never destroyed.
    static NIDTable* const table = new NIDTable();
    return *table;
}

NIDTable::NIDTable() : m_index(new Index(64)) {}

namespace
{

// The ids this thread has met, by address. An id stays one for the life of the process (its text
// is never freed, so no other text can come to live at its address), so a hit needs no lock:
// passing an id it already holds, as posting and delivery do, costs a thread no shared lock.
struct KnownIds
{
    static constexpr size_t Size = 64;
    static size_t SlotOf(const char16_t* name) { return (reinterpret_cast<uintptr_t>(name) >> 4) % Size; }
    const char16_t* slots[Size] = {};
};
thread_local KnownIds knownIds;

// FNV-1a over the UTF-16 units; also measures the text.
size_t Hash(const char16_t* text, size_t& length)
{
    uint64_t hash = 14695981039346656037ull;
    const char16_t* unit = text;
    for (; *unit; ++unit)
        hash = (hash ^ uint64_t(*unit)) * 1099511628211ull;
    length = size_t(unit - text);
    return size_t(hash ^ (hash >> 29));
}

bool SameText(NID id, const char16_t* name, size_t length)
{
    if (id == name)
        return true;
    // Stops at the first difference, so a shorter id is never read past its end.
    for (size_t i = 0; i < length; ++i)
    {
        if (id[i] != name[i])
            return false;
    }
    return id[length] == 0;
}

} // namespace

NID NIDTable::Find(const Index& index, const char16_t* name, size_t length, size_t hash)
{
    for (size_t slot = hash & index.mask;; slot = (slot + 1) & index.mask)
    {
        const NID id = index.slots[slot].load(std::memory_order_acquire);
        if (!id)
            return nullptr;
        if (SameText(id, name, length))
            return id;
    }
}

NID NIDTable::Intern(const char16_t* name)
{
    if (!name || name[0] == 0)
        return nullptr;
    if (knownIds.slots[KnownIds::SlotOf(name)] == name)
        return name;
    size_t length = 0;
    const size_t hash = Hash(name, length);
    NIDTable& table = Get();
    // A name that is already an id, or whose text is, is found without the lock.
    NID id = Find(*table.m_index.load(std::memory_order_acquire), name, length, hash);
    if (!id)
    {
        MutexLock lock(FrameworkMutex());
        id = table.InternLocked(name, length, hash);
    }
    knownIds.slots[KnownIds::SlotOf(id)] = id;
    return id;
}

NID NIDTable::Intern(const String& name)
{
    return Intern(name.GetData());
}

NID NIDTable::InternLocked(const char16_t* name, size_t length, size_t hash)
{
    Index* index = m_index.load(std::memory_order_relaxed);
    if (const NID found = Find(*index, name, length, hash))
        return found;
    const std::u16string& entry = m_entries.emplace_back(name, length);
    const NID id = entry.c_str();
    // At most half full, so that a probe ends soon on an empty slot.
    if ((m_entries.size() + 1) * 2 > index->slots.size())
    {
        Index* larger = new Index(index->slots.size() * 2);
        for (const std::u16string& each : m_entries)
        {
            size_t eachLength = 0;
            size_t slot = Hash(each.c_str(), eachLength) & larger->mask;
            while (larger->slots[slot].load(std::memory_order_relaxed))
                slot = (slot + 1) & larger->mask;
            larger->slots[slot].store(each.c_str(), std::memory_order_relaxed);
        }
        // Published whole: a reader that finds the new index finds every slot of it filled.
        m_index.store(larger, std::memory_order_release);
        m_retired.push_back(index);
        return id;
    }
    size_t slot = hash & index->mask;
    while (index->slots[slot].load(std::memory_order_relaxed))
        slot = (slot + 1) & index->mask;
    // The text is complete before its slot shows it.
    index->slots[slot].store(id, std::memory_order_release);
    return id;
}

int32_t NIDTable::GetCount() const
{
    MutexLock lock(FrameworkMutex());
    return int32_t(m_entries.size());
}

} // namespace VX
