#pragma once

#include <cstdint>

#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// The names of the virtual keys: the stored names ("VKEY_F4") and the names shown to the user
// ("F4"). Built once, on first use by any lookup; never changed afterwards.
class VKeyNameTable
{
public:
    using String = VX::String;

    // The code of a stored name (upper case), 0 for a name not in the table.
    static int32_t NameToKey(const String& name);
    // The first stored name of the code in name order, empty for a code without name.
    static String KeyToName(int32_t code);
    // The display name of the code, empty for a code without one.
    static String KeyToDisplayName(int32_t code);

    static int32_t GetNameCount();
    static int32_t GetDisplayNameCount();
};

} // namespace VX
