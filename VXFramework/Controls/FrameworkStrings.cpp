/*
 * Keeps one installed string table for the whole process and falls back to the control factory's
 * framework table when none is installed.
 */
#include "VXFramework/Controls/FrameworkStrings.h"

#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"

namespace VX
{

namespace
{
RCPtr<LStringTable>& Table()
{
    // A function-local static made on first use; installing null sends Get back to the factory
    // fallback.
    static RCPtr<LStringTable> table;
    return table;
}
} // namespace

void FrameworkStrings::Install(const RCPtr<LStringTable>& table)
{
    Table() = table;
}

RCPtr<LStringTable> FrameworkStrings::Get()
{
    if (Table())
        return Table();
    if (const RCPtr<LControlFactory>& factory = LControlServices::Get().GetControlFactory())
        return factory->GetFrameworkStringTable();
    return nullptr;
}

String FrameworkStrings::Lookup(const LStringTable* table, const String& id)
{
    String text;
    if (table)
        table->GetString(id, text);
    return text;
}

} // namespace VX
