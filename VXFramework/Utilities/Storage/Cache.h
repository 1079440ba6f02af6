#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Utilities/Storage/HashedList.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace VX
{

// One slot of a purgeable cache. Emptying it keeps its key.
template <class T, class Key> class PurgableCacheEntry
{
public:
    virtual ~PurgableCacheEntry() = default;

    virtual bool IsEmpty() const { return !object; }

    void Empty()
    {
        useCount = 0;
        lastUse = 0;
        object = nullptr;
    }

    Key key{};
    RCPtr<T> object;
    // The cache clock at the last use; 0 when never used or emptied.
    uint32_t lastUse = 0;
    // Uses since the entry was last filled or emptied; stops at 0xFFFFFFFF.
    uint32_t useCount = 0;
};

// A fixed number of objects built from cheaper sources (display lists, textures, paths, glyph
// sets). The caller asks for the slot of a source, builds the object into it when it is empty and
// uses it; a full cache reuses its least recently used entry. The clock counts uses, not time:
// owners purge with the clock of their previous purge (the purge mark), so an object not used for
// one whole period between two purges is dropped.
template <class T, class Source, class Key, auto KeyOf, int Bits, auto Hash> class PurgableObjectCache
{
public:
    using Entry = PurgableCacheEntry<T, Key>;

    explicit PurgableObjectCache(int32_t capacity)
        : m_capacity(capacity > 0 ? capacity : 1), m_entries(new Entry[size_t(m_capacity)])
    {
    }
    PurgableObjectCache(const PurgableObjectCache&) = delete;
    PurgableObjectCache& operator=(const PurgableObjectCache&) = delete;

    virtual ~PurgableObjectCache()
    {
        // The objects go before the key index.
        m_entries.reset();
    }

    // The address of the source's object slot; reset drops the object cached for it so that the
    // caller rebuilds it.
    RCPtr<T>* GetEntry(const Source& source, bool reset)
    {
        const Key key = std::invoke(KeyOf, source);
        Entry** found = m_index.Find(key, nullptr);
        Entry* entry;
        if (found)
        {
            entry = *found;
            if (reset)
                entry->Empty();
        }
        else if (m_index.GetCount() < m_capacity)
        {
            entry = &m_entries[size_t(m_index.GetCount())];
            entry->Empty();
            entry->key = key;
            m_index.Add(entry);
        }
        else
        {
            entry = ChooseVictim();
            m_index.Remove(entry->key);
            entry->Empty();
            entry->key = key;
            m_index.Add(entry);
        }
        if (entry->useCount < 0xFFFFFFFFu)
            ++entry->useCount;
        ++m_clock;
        entry->lastUse = m_clock;
        return &entry->object;
    }

    // 0 when the key was found and its entry emptied, 1 for an unknown key. The key stays known.
    int32_t Invalidate(const Key& key)
    {
        Entry** found = m_index.Find(key, nullptr);
        if (!found)
            return 1;
        (*found)->Empty();
        return 0;
    }

    // Empties every entry last used before mark and returns how many it emptied (entries already
    // empty count again once mark is above 0).
    int32_t Purge(uint32_t mark)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < m_capacity; ++i)
        {
            Entry& entry = m_entries[size_t(i)];
            if (int32_t(entry.lastUse - mark) < 0)
            {
                entry.Empty();
                ++count;
            }
        }
        return count;
    }

    int32_t GetCapacity() const { return m_capacity; }
    uint32_t GetClock() const { return m_clock; }
    // Lets an owner continue a clock, and tests reach its wrap-around without 2^32 uses.
    void SetClock(uint32_t clock) { m_clock = clock; }
    uint32_t GetPurgeMark() const { return m_purgeMark; }
    void SetPurgeMark(uint32_t mark) { m_purgeMark = mark; }
    const Entry& GetEntryAt(int32_t index) const { return m_entries[size_t(index)]; }
    int32_t GetKeyCount() const { return m_index.GetCount(); }

    static Key GetEntryID(Entry* const& entry) { return entry->key; }

private:
    // The first empty entry; else the one unused longest, then the one used least, then the lowest.
    Entry* ChooseVictim()
    {
        uint32_t bestAge = 0;
        uint32_t bestCount = 0xFFFFFFFFu;
        int32_t best = 0;
        for (int32_t i = 0; i < m_capacity; ++i)
        {
            Entry& entry = m_entries[size_t(i)];
            if (!entry.object)
                return &entry;
            const uint32_t age = m_clock - entry.lastUse;
            if (age > bestAge || (age == bestAge && entry.useCount < bestCount))
            {
                bestAge = age;
                bestCount = entry.useCount;
                best = i;
            }
        }
        return &m_entries[size_t(best)];
    }

    int32_t m_capacity;
    uint32_t m_clock = 0;
    uint32_t m_purgeMark = 0;
    std::unique_ptr<Entry[]> m_entries;
    HashedList<Entry*, Key, &PurgableObjectCache::GetEntryID, Bits, Hash> m_index;
};

} // namespace VX
