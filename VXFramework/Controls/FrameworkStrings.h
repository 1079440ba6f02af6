#pragma once

#include "VXFramework/ControlBase/StringTable.h"
#include "VXFramework/ObjectBase/RCPtr.h"

namespace VX
{

// The framework's own string table (the words controls show, such as the progress bar's time
// units), installed once at start-up by whoever loads the string documents. None until then.
// User-interface thread only.
class FrameworkStrings
{
public:
    static void Install(const RCPtr<LStringTable>& table);
    static RCPtr<LStringTable> Get();
    // The text of the id, empty when there is no table or no such id.
    static String Lookup(const String& id);
};

} // namespace VX
