// The drop-down base: a press opens, a press while open closes, the focus leaving closes, and only
// a left press is kept from reopening.
#include "ListsTestSkin.h"

#include "VXFramework/Controls/Lists/DropDownControl.h"

#include <gtest/gtest.h>

namespace
{

using namespace ListsTest;

// A drop-down whose drop part is the child "part".
class LTestDropDown : public LDropDownControl
{
public:
    // Test drop-down: "open" is the state that ShowDropDown sets and IsDroppedDown reports, and
    // "shows" counts the calls.
    LTestDropDown(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name) {}
    bool IsDroppedDown() override { return open; }
    void ShowDropDown(bool show) override
    {
        open = show;
        ++shows;
    }
    bool open = false;
    int32_t shows = 0;
};

class DropDownBaseTest : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        // Registering the class name lets Make create a "Test.DropDown" spec.
        services.Register("Test.DropDown", &CreateControlOfClass<LTestDropDown>);
        Spec dropDown = Make("Test.DropDown", "dropDown", At(10, 10, 120, 24),
                             {Make("Framework.Button", "part", At(0, 24, 120, 60), {}, NumberedLooks(14))},
                             NumberedLooks(1));
        Spec other = Make("Framework.Button", "other", At(200, 10, 80, 24), {}, NumberedLooks(14));
        // Both controls get a tab stop, so the focus can move from the drop-down to "other".
        for (Spec* s : {&dropDown, &other})
        {
            auto layout = s->layout;
            s->layout = [layout](LLayoutDescriptor& l)
            {
                layout(l);
                l.m_tabStop = 1;
            };
        }
        Create({dropDown, other});
        control = FindAs<LTestDropDown>("dropDown");
        ASSERT_TRUE(control);
    }
    // Sends a press and then a release at one point straight to the root. The fake native button
    // state is set only during the press. Button 1 is the left button here and 4 the right.
    void PressOn(int32_t x, int32_t y, int32_t button = 1)
    {
        Move(x, y);
        window->os.buttons = button;
        window->root->ProcessMouseButton(0, button, 0, PointT<int32_t>(x, y), 0);
        window->os.buttons = 0;
        window->root->ProcessMouseButton(1, button, 0, PointT<int32_t>(x, y), 0);
    }
    LTestDropDown* control = nullptr;
};

TEST_F(DropDownBaseTest, TwoPressesOpenAndClose)
{
    PressOn(20, 20);
    EXPECT_TRUE(control->open);
    // The press that opened it leaves no pending skip of the next open.
    EXPECT_FALSE(control->IsSkippingNextOpen());
    PressOn(20, 20);
    EXPECT_FALSE(control->open) << "the press that closes it does not open it again";
    PressOn(20, 20);
    EXPECT_TRUE(control->open);
}

TEST_F(DropDownBaseTest, ARightPressDoesNotSwallowTheNextLeftPress)
{
    PressOn(20, 20);
    ASSERT_TRUE(control->open);
    // A right press while open closes the drop-down without arming the skip, so the next left
    // press opens it again.
    PressOn(20, 20, 4);
    EXPECT_FALSE(control->open);
    PressOn(20, 20);
    EXPECT_TRUE(control->open) << "the left press after a right one opens";
}

TEST_F(DropDownBaseTest, TheFocusLeavingClosesButItsDropPartTakingItDoesNot)
{
    PressOn(20, 20);
    ASSERT_TRUE(control->open);
    LControl* part = Find("dropDown/part");
    ASSERT_TRUE(part);
    // The drop part is made focusable so that it can take the focus away from its parent.
    part->SetNotFocusable(false);
    part->SetFocus(true);
    EXPECT_TRUE(control->open) << "the drop part is the control's own";
    Find("other")->SetFocus(true);
    EXPECT_FALSE(control->open);
}

} // namespace
