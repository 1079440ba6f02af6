#pragma once

#include "VXFramework/ObjectBase/Result.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace VX
{

// The storage steps every list shares, over its own entry type: a list keeps its items by value in
// display order and checks every index, answering E_INVALIDARG (or null) out of range.
namespace ItemEntries
{

template <typename Entry> uint32_t Count(const std::vector<Entry>& entries)
{
    return static_cast<uint32_t>(entries.size());
}

// Null out of range.
template <typename Entry> Entry* At(std::vector<Entry>& entries, uint32_t index)
{
    return index < entries.size() ? &entries[index] : nullptr;
}

// An empty entry before index (index == count appends).
template <typename Entry> VXRESULT Insert(std::vector<Entry>& entries, uint32_t index)
{
    if (index > entries.size())
        return E_INVALIDARG;
    entries.insert(entries.begin() + index, Entry());
    return S_OK;
}

template <typename Entry> VXRESULT Erase(std::vector<Entry>& entries, uint32_t index)
{
    if (index >= entries.size())
        return E_INVALIDARG;
    entries.erase(entries.begin() + index);
    return S_OK;
}

template <typename Entry> VXRESULT Swap(std::vector<Entry>& entries, uint32_t a, uint32_t b)
{
    if (a >= entries.size() || b >= entries.size())
        return E_INVALIDARG;
    std::swap(entries[a], entries[b]);
    return S_OK;
}

} // namespace ItemEntries

} // namespace VX
