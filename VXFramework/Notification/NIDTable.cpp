#include "VXFramework/Notification/NIDTable.h"

#include "VXFramework/Utilities/Storage/String.h"

#include <cstddef>
#include <cstdint>

namespace VX {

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

namespace {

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

} // namespace

NID NIDTable::Intern(const char16_t* name)
{
    if (!name || name[0] == 0)
        return nullptr;
    if (knownIds.slots[KnownIds::SlotOf(name)] == name)
        return name;
    NID id;
    {
        MutexLock lock(FrameworkMutex());
        id = Get().InternLocked(name);
    }
    knownIds.slots[KnownIds::SlotOf(id)] = id;
    return id;
}

NID NIDTable::Intern(const String& name)
{
    return Intern(name.GetData());
}

NID NIDTable::InternLocked(const char16_t* name)
{
    // Callers usually pass an id they already hold: answer those without reading the text.
    if (m_ids.count(name))
        return name;
    const std::u16string_view text(name);
    if (const auto found = m_byText.find(text); found != m_byText.end())
        return found->second;
    const std::u16string& entry = m_entries.emplace_back(text);
    const NID id = entry.c_str();
    m_ids.insert(id);
    m_byText.emplace(std::u16string_view(id, entry.size()), id);
    return id;
}

int32_t NIDTable::GetCount() const
{
    MutexLock lock(FrameworkMutex());
    return int32_t(m_entries.size());
}

} // namespace VX
