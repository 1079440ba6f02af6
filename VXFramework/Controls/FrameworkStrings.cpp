#include "VXFramework/Controls/FrameworkStrings.h"

namespace VX
{

namespace
{
RCPtr<LStringTable>& Table()
{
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
    return Table();
}

String FrameworkStrings::Lookup(const String& id)
{
    String text;
    if (const RCPtr<LStringTable>& table = Table())
        table->GetString(id, text);
    return text;
}

} // namespace VX
