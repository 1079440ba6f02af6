/*
 * Defines the framework's cursor-name texts and maps a name to a system cursor.
 * SystemCursorFromName compares the name with a local table of literals that covers only the first
 * fourteen names. The application's own names, and any unknown name, give the arrow.
 * GetCursorByName forwards to the running application object.
 */
#include "VXFramework/Application/CursorName.h"

#include "VXFramework/Application/FrameworkApp.h"

namespace VX
{

namespace CursorName
{
// These texts must equal the table literals below; a constant whose text differs would map to the
// arrow.
const String Arrow(u"UI_CURSOR_ARROW");
const String IBeam(u"UI_CURSOR_IBEAM");
const String Wait(u"UI_CURSOR_WAIT");
const String Cross(u"UI_CURSOR_CROSS");
const String UpArrow(u"UI_CURSOR_UP_ARROW");
const String SizeAll(u"UI_CURSOR_SIZE_ALL");
const String SizeNWSE(u"UI_CURSOR_SIZE_NWSE");
const String SizeNESW(u"UI_CURSOR_SIZE_NESW");
const String SizeWE(u"UI_CURSOR_SIZE_WE");
const String SizeNS(u"UI_CURSOR_SIZE_NS");
const String NoDrop(u"UI_CURSOR_NO_DROP");
const String Hand(u"UI_CURSOR_HAND");
const String AppStarting(u"UI_CURSOR_APP_STARTING");
const String Help(u"UI_CURSOR_HELP");
const String DropMove(u"UI_CURSOR_DROP_MOVE");
const String DropCopy(u"UI_CURSOR_DROP_COPY");
const String SplitV(u"UI_CURSOR_SPLIT_V");
const String SplitH(u"UI_CURSOR_SPLIT_H");
const String Rotate(u"UI_CURSOR_ROTATE");
const String Mag(u"UI_CURSOR_MAG");
const String MagPlus(u"UI_CURSOR_MAG_PLUS");
const String MagMinus(u"UI_CURSOR_MAG_MINUS");
} // namespace CursorName

// The same text as CursorName::Arrow, kept as a separate object.
const String DefaultCursorName(u"UI_CURSOR_ARROW");

Platform::SystemCursor SystemCursorFromName(const String& name)
{
    using Platform::SystemCursor;
    // Compared as texts, in the table's order (texts are built from literals at first use so
    // the lookup does not depend on the order of static construction).
    static const struct
    {
        const char16_t* name;
        SystemCursor cursor;
    } table[] = {
        {u"UI_CURSOR_ARROW", SystemCursor::Arrow},
        {u"UI_CURSOR_IBEAM", SystemCursor::IBeam},
        {u"UI_CURSOR_WAIT", SystemCursor::Wait},
        {u"UI_CURSOR_CROSS", SystemCursor::Cross},
        {u"UI_CURSOR_UP_ARROW", SystemCursor::UpArrow},
        {u"UI_CURSOR_SIZE_ALL", SystemCursor::SizeAll},
        {u"UI_CURSOR_SIZE_NWSE", SystemCursor::SizeNWSE},
        {u"UI_CURSOR_SIZE_NESW", SystemCursor::SizeNESW},
        {u"UI_CURSOR_SIZE_WE", SystemCursor::SizeWE},
        {u"UI_CURSOR_SIZE_NS", SystemCursor::SizeNS},
        {u"UI_CURSOR_NO_DROP", SystemCursor::No},
        {u"UI_CURSOR_HAND", SystemCursor::Hand},
        {u"UI_CURSOR_APP_STARTING", SystemCursor::AppStarting},
        {u"UI_CURSOR_HELP", SystemCursor::Help},
    };
    // Linear scan, first equal text wins: "UI_CURSOR_NO_DROP" gives SystemCursor::No, while
    // "UI_CURSOR_ROTATE" has no entry and ends at the arrow below.
    for (const auto& entry : table)
    {
        if (name == entry.name)
            return entry.cursor;
    }
    return SystemCursor::Arrow;
}

Platform::CursorHandle GetCursorByName(const String& name)
{
    // Null when no application object exists; otherwise the application decides, including the
    // null it returns without a display.
    return LFrameworkApp::Instance ? LFrameworkApp::Instance->GetCursor(name) : nullptr;
}

} // namespace VX
