// The root window's tool-tip owner: the control the pointer rests on when it has a tip, or its
// parent for a control marked USE_PARENT_TOOLTIP; a press, the wheel and a key take the tip away.
#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace ControlsTest;

std::vector<std::string>& Shown()
{
    static std::vector<std::string> calls;
    return calls;
}

// Records what the root window asks of it instead of making a tip.
class TipOwner : public LControl
{
public:
    using LControl::LControl;
    VXRESULT ShowToolTip(bool show) override
    {
        Shown().push_back(Utf8(GetName()) + (show ? " show" : " hide"));
        return S_OK;
    }
};

class ToolTipOwnerTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        Shown().clear();
        services.Register("Test.TipOwner", &CreateControlOfClass<TipOwner>);
        Spec child = Make("Test.TipOwner", "child", At(10, 10, 20, 20), {}, NumberedLooks(1));
        child.params[u"USE_PARENT_TOOLTIP"] = u"true";
        Spec own = Make("Test.TipOwner", "own", At(40, 10, 20, 20), {}, NumberedLooks(1));
        own.params[u"USE_PARENT_TOOLTIP"] = u"true";
        Spec silent = Make("Test.TipOwner", "silent", At(10, 40, 20, 20), {}, NumberedLooks(1));
        Spec parent =
            Make("Test.TipOwner", "parent", At(100, 100, 80, 80), {child, own, silent}, NumberedLooks(1));
        services.SetString("Framework.Panel|parent", u"TOOLTIP", u"the parent's tip");
        services.SetString("Test.TipOwner|own", u"TOOLTIP", u"its own tip");
        Create({parent});
    }
};

TEST_F(ToolTipOwnerTest, TheControlUnderThePointerOrItsParentOwnsTheTip)
{
    ASSERT_FALSE(Find("parent")->GetToolTipText().IsEmpty());
    Move(150, 150); // the parent itself
    EXPECT_EQ(Shown(), (std::vector<std::string>{"parent show"}));
    Move(115, 115); // a child without a tip of its own, marked to use its parent's: the same owner
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(window->root->GetToolTipOwner().Get(), Find("parent"));
    Move(115, 145); // a child without a tip and without the mark: no tip
    EXPECT_EQ(Shown(), (std::vector<std::string>{"parent show", "parent hide"}));
    EXPECT_FALSE(window->root->GetToolTipOwner());
    Move(145, 115); // its own text wins over the parent's
    EXPECT_EQ(Shown().back(), "own show");
}

TEST_F(ToolTipOwnerTest, PressWheelAndKeyHideTheTip)
{
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        Move(0, 0);
        Move(150, 150);
        Shown().clear();
        if (way == 0)
            Press(150, 150);
        else if (way == 1)
            Wheel(150, 150, 0, 0);
        else
            Key(0x20410000u);
        ASSERT_FALSE(Shown().empty());
        EXPECT_EQ(Shown().front(), "parent hide");
        if (way == 0)
            Release(150, 150);
    }
}

} // namespace
