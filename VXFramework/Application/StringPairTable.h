#pragma once

#include <utility>
#include <vector>

#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// What the shortcut tables read from a string table: every (id, text) pair, sorted by id. The
// skin layer's string table implements it.
class IStringPairTable
{
public:
    using String = VX::String;
    using Pairs = std::vector<std::pair<String, String>>;

    virtual ~IStringPairTable() = default;
    virtual void GetSortedPairs(Pairs& pairs) const = 0;
};

} // namespace VX
