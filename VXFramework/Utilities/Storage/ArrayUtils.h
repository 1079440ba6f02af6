#pragma once

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Utilities/Storage/Array.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace VX
{

// Sorting of a stretch of an array. The sort is not stable: callers that need a fixed order for equal
// keys give less a final tie-break.
namespace ArrayUtils
{

// Sorts items start .. start + count - 1 in place; less(a, b) is true when a comes before b.
// With fewer than two items nothing happens and nothing is checked.
template <class T, class Less> void Sort(IArray<T>& items, int32_t start, uint32_t count, Less less)
{
    if (count < 2)
        return;
    // A negative start would reach before the storage.
    if (start < 0 || int64_t(items.GetCount()) < int64_t(start) + count)
        VX_THROW(std::out_of_range, "");
    T* first = items.GetData() + start;
    std::sort(first, first + count, less);
}

// Fills indices with the positions start .. start + count - 1 of items in sorted order; less is called
// with two positions. The range is checked first, even for fewer than two items.
template <class T, class Less>
void SortIndecies(IArray<uint32_t>& indices, const IArray<T>& items, int32_t start, uint32_t count, Less less)
{
    if (start < 0 || int64_t(items.GetCount()) < int64_t(start) + count)
        VX_THROW(std::out_of_range, "");
    if (indices.SetCount(count) != int32_t(count))
        throw std::bad_alloc();
    uint32_t* positions = indices.GetData();
    for (uint32_t i = 0; i < count; ++i)
        positions[i] = uint32_t(start) + i;
    if (count >= 2)
        std::sort(positions, positions + count, less);
}

} // namespace ArrayUtils

} // namespace VX
