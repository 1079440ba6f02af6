/*
 * Checks that SystemCursorFromName maps each named cursor constant to its platform cursor by
 * comparing text, case-sensitively. Names without their own cursor, unknown text and the empty
 * string all map to the arrow.
 */
#include <gtest/gtest.h>

#include "VXFramework/Application/CursorName.h"

namespace VX
{
namespace
{

TEST(CursorNames, NamesToSystemCursors)
{
    using Platform::SystemCursor;
    struct Case
    {
        // A reference, so each case names the shared constant itself rather than a copy of it.
        const String& name;
        SystemCursor cursor;
    } cases[] = {
        {CursorName::Arrow, SystemCursor::Arrow},
        {CursorName::IBeam, SystemCursor::IBeam},
        {CursorName::Wait, SystemCursor::Wait},
        {CursorName::Cross, SystemCursor::Cross},
        {CursorName::UpArrow, SystemCursor::UpArrow},
        {CursorName::SizeAll, SystemCursor::SizeAll},
        {CursorName::SizeNWSE, SystemCursor::SizeNWSE},
        {CursorName::SizeNESW, SystemCursor::SizeNESW},
        {CursorName::SizeWE, SystemCursor::SizeWE},
        {CursorName::SizeNS, SystemCursor::SizeNS},
        {CursorName::NoDrop, SystemCursor::No},
        {CursorName::Hand, SystemCursor::Hand},
        {CursorName::AppStarting, SystemCursor::AppStarting},
        {CursorName::Help, SystemCursor::Help},
        {CursorName::Mag, SystemCursor::Arrow},
        {CursorName::DropCopy, SystemCursor::Arrow},
        {DefaultCursorName, SystemCursor::Arrow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemCursorFromName(c.name), c.cursor) << c.name.ToUTF8().GetData();
    // An equal text, another object.
    EXPECT_EQ(SystemCursorFromName(String(u"UI_CURSOR_HAND")), SystemCursor::Hand);
    // Matching depends on letter case, so the lower-case text is unknown and falls back to the
    // arrow.
    EXPECT_EQ(SystemCursorFromName(String(u"ui_cursor_hand")), SystemCursor::Arrow);
    EXPECT_EQ(SystemCursorFromName(String()), SystemCursor::Arrow);
}

} // namespace
} // namespace VX
