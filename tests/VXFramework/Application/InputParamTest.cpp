/*
 * Checks the text forms and fields of the pointer, mouse-button, wheel and key payloads. It also
 * checks that freed mouse-button payloads are handed out again, last freed first.
 */
#include <gtest/gtest.h>

#include "Support/Utf8.h"

#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Application/MouseButtonParam.h"
#include "VXFramework/Application/MouseWheelParam.h"

namespace VX
{
namespace
{

using TestSupport::Utf8;

TEST(InputParams, TextForms)
{
    RCPtr<LPointWithModifiersParam> move;
    LPointWithModifiersParam::Create(move, 10, 20, KeyModifiers::Ctrl | KeyModifiers::Shift, 0);
    ASSERT_TRUE(move);
    // Ctrl and Shift print as mask 0x00000009.
    EXPECT_EQ(Utf8(move->ToString()), "point(10, 20)  modifiers: 0x00000009");

    RCPtr<LMouseButtonParam> button;
    LMouseButtonParam::Create(button, 4, -3, 7, KeyModifiers::Alt, 1, 4, 0);
    ASSERT_TRUE(button);
    EXPECT_EQ(Utf8(button->ToString()), "point(-3, 7)  modifiers: 0x00000040");
    EXPECT_EQ(button->button, 4);
    EXPECT_EQ(button->doubleClick, 1);
    EXPECT_EQ(button->buttons, 4);

    struct Case
    {
        int32_t code;
        const char* end;
    } wheels[] = {{0, "direction: down"}, {1, "direction: up"}, {2, "direction: up"}, {3, "direction: up"}};
    for (const Case& c : wheels)
    {
        RCPtr<LMouseWheelParam> wheel;
        LMouseWheelParam::Create(wheel, 1, 2, 0, c.code);
        ASSERT_TRUE(wheel);
        EXPECT_EQ(Utf8(wheel->ToString()), std::string("point(1, 2)  modifiers: 0x00000000  ") + c.end);
        EXPECT_EQ(wheel->pointerIndex, 0);
    }

    RCPtr<LKeyParam> key;
    LKeyParam::Create(key, KeyCode(u'A', 0), 1);
    ASSERT_TRUE(key);
    // A character key prints as its code in brackets: 'A' is [65]. It starts with an empty route.
    EXPECT_EQ(Utf8(key->ToString()), "[65]");
    EXPECT_EQ(key->route.GetCount(), 0);
}

// a is freed before b, so the next Create gets b's block and the one after gets a's, like a stack.
TEST(InputParams, PooledPayloadsReuseTheLastFreedBlock)
{
    RCPtr<LMouseButtonParam> a, b;
    LMouseButtonParam::Create(a, 1, 0, 0, 0, 0, 1, 0);
    LMouseButtonParam::Create(b, 1, 0, 0, 0, 0, 1, 0);
    const void* first = a.Get();
    const void* second = b.Get();
    a = nullptr;
    b = nullptr;
    RCPtr<LMouseButtonParam> c, d;
    LMouseButtonParam::Create(c, 2, 0, 0, 0, 0, 2, 0);
    LMouseButtonParam::Create(d, 2, 0, 0, 0, 0, 2, 0);
    EXPECT_EQ(static_cast<const void*>(c.Get()), second);
    EXPECT_EQ(static_cast<const void*>(d.Get()), first);
    EXPECT_EQ(c->button, 2);
}

} // namespace
} // namespace VX
