/*
 * Keeps texts by id in a std::map, so lookups, prefix scans and pair lists all come out in id
 * order. SetString either inserts or replaces, and CreateCopy gives a new table with its own copy
 * of the map.
 */
#include "VXFramework/ControlBase/Skin/StringTable.h"

namespace VX
{

RCPtr<LStringTable> LStringTable::Create()
{
    return RCPtr<LStringTable>(new LStringTable());
}

RCPtr<LStringTable> LStringTable::Create(const Map& entries)
{
    return RCPtr<LStringTable>(new LStringTable(entries));
}

bool LStringTable::GetString(const String& id, String& text) const
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return false;
    text = found->second;
    return true;
}

bool LStringTable::HasString(const String& id) const
{
    return m_entries.find(id) != m_entries.end();
}

VXRESULT LStringTable::SetString(const String& id, const String& text)
{
    if (id.IsEmpty())
        return E_INVALIDARG;
    // try_emplace leaves an existing entry as it is, so a replacement must assign the text
    // afterwards. This gives S_OK for a new id and S_FALSE for a replaced one.
    const auto [entry, inserted] = m_entries.try_emplace(id, text);
    if (inserted)
        return S_OK;
    entry->second = text;
    return S_FALSE;
}

void LStringTable::GetSortedPairs(Pairs& pairs) const
{
    pairs.clear();
    pairs.reserve(m_entries.size());
    for (const auto& [id, text] : m_entries)
        pairs.emplace_back(id, text);
}

RCPtr<LRefCountedObject> LStringTable::CreateCopy() const
{
    return RCPtr<LRefCountedObject>(new LStringTable(m_entries));
}

void LStringTable::GetEntriesWithPrefix(const String& prefix, Pairs& pairs) const
{
    pairs.clear();
    const int32_t length = prefix.GetLength();
    // In sorted order every id that begins with the prefix follows lower_bound(prefix) as one run.
    // For example, with prefix "ab" and ids "a", "ab", "abc", "b", the scan starts at "ab", takes
    // "abc", and stops at "b".
    for (auto it = m_entries.lower_bound(prefix); it != m_entries.end(); ++it)
    {
        // An id shorter than the prefix cannot start with it, and it is rejected before Left is
        // asked for more units than it has.
        if (it->first.GetLength() < length || it->first.Left(length) != prefix)
            break;
        pairs.emplace_back(it->first, it->second);
    }
}

} // namespace VX
