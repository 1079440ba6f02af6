#pragma once

#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/ObjectBase/RCPtr.h"

namespace VX
{

// The framework's own string table (the words controls show, such as the progress bar's time
// units): the one installed here, else the control factory's framework table, else none.
// User-interface thread only.
class FrameworkStrings
{
public:
    static void Install(const RCPtr<LStringTable>& table);
    static RCPtr<LStringTable> Get();
    // The text of the id in the table, empty when there is no table or no such id.
    static String Lookup(const LStringTable* table, const String& id);
};

} // namespace VX
