#include "VXFramework/Application/CursorName.h"

#include "VXFramework/Application/FrameworkApp.h"

namespace VX
{

namespace CursorName
{
const StringT<char16_t, char> Arrow(u"UI_CURSOR_ARROW");
const StringT<char16_t, char> IBeam(u"UI_CURSOR_IBEAM");
const StringT<char16_t, char> Wait(u"UI_CURSOR_WAIT");
const StringT<char16_t, char> Cross(u"UI_CURSOR_CROSS");
const StringT<char16_t, char> UpArrow(u"UI_CURSOR_UP_ARROW");
const StringT<char16_t, char> SizeAll(u"UI_CURSOR_SIZE_ALL");
const StringT<char16_t, char> SizeNWSE(u"UI_CURSOR_SIZE_NWSE");
const StringT<char16_t, char> SizeNESW(u"UI_CURSOR_SIZE_NESW");
const StringT<char16_t, char> SizeWE(u"UI_CURSOR_SIZE_WE");
const StringT<char16_t, char> SizeNS(u"UI_CURSOR_SIZE_NS");
const StringT<char16_t, char> NoDrop(u"UI_CURSOR_NO_DROP");
const StringT<char16_t, char> Hand(u"UI_CURSOR_HAND");
const StringT<char16_t, char> AppStarting(u"UI_CURSOR_APP_STARTING");
const StringT<char16_t, char> Help(u"UI_CURSOR_HELP");
const StringT<char16_t, char> DropMove(u"UI_CURSOR_DROP_MOVE");
const StringT<char16_t, char> DropCopy(u"UI_CURSOR_DROP_COPY");
const StringT<char16_t, char> SplitV(u"UI_CURSOR_SPLIT_V");
const StringT<char16_t, char> SplitH(u"UI_CURSOR_SPLIT_H");
const StringT<char16_t, char> Rotate(u"UI_CURSOR_ROTATE");
const StringT<char16_t, char> Mag(u"UI_CURSOR_MAG");
const StringT<char16_t, char> MagPlus(u"UI_CURSOR_MAG_PLUS");
const StringT<char16_t, char> MagMinus(u"UI_CURSOR_MAG_MINUS");
} // namespace CursorName

const StringT<char16_t, char> DefaultCursorName(u"UI_CURSOR_ARROW");

Platform::SystemCursor SystemCursorFromName(const StringT<char16_t, char>& name)
{
    using Platform::SystemCursor;
    // Compared as texts, in the table's order (texts are built from literals at first use so
    // the lookup does not depend on the order of static construction).
    static const struct
    {
        const char16_t* name;
        SystemCursor cursor;
    } table[] = {
        {u"UI_CURSOR_ARROW", SystemCursor::Arrow},         {u"UI_CURSOR_IBEAM", SystemCursor::IBeam},
        {u"UI_CURSOR_WAIT", SystemCursor::Wait},           {u"UI_CURSOR_CROSS", SystemCursor::Cross},
        {u"UI_CURSOR_UP_ARROW", SystemCursor::UpArrow},    {u"UI_CURSOR_SIZE_ALL", SystemCursor::SizeAll},
        {u"UI_CURSOR_SIZE_NWSE", SystemCursor::SizeNWSE},  {u"UI_CURSOR_SIZE_NESW", SystemCursor::SizeNESW},
        {u"UI_CURSOR_SIZE_WE", SystemCursor::SizeWE},      {u"UI_CURSOR_SIZE_NS", SystemCursor::SizeNS},
        {u"UI_CURSOR_NO_DROP", SystemCursor::No},          {u"UI_CURSOR_HAND", SystemCursor::Hand},
        {u"UI_CURSOR_APP_STARTING", SystemCursor::AppStarting}, {u"UI_CURSOR_HELP", SystemCursor::Help},
    };
    for (const auto& entry : table)
    {
        if (name == entry.name)
            return entry.cursor;
    }
    return SystemCursor::Arrow;
}

Platform::CursorHandle GetCursorByName(const StringT<char16_t, char>& name)
{
    return LFrameworkApp::Instance ? LFrameworkApp::Instance->GetCursor(name) : nullptr;
}

} // namespace VX
