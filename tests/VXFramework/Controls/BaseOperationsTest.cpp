// What every control offers the controls built on it: values in range units, edit commands routed
// to the focused edit target, the menu plumbing, renaming, a cursor of its own and look regions.
#include "ControlsFixture.h"

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{

using namespace ControlsTest;

// A container that takes edit commands for everything inside it; it cannot paste.
class EditBox : public LPanel
{
public:
    EditBox(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}
    bool IsEditTarget() override { return true; }
    // Every operation except EditPaste counts as possible, so the root can refuse a paste while
    // cut and copy still reach PerformEdit.
    bool CanPerformEdit(int32_t operation) override { return operation != EditPaste; }
    VXRESULT PerformEdit(int32_t operation) override
    {
        // Records each operation that actually arrives, so a test can check that a refused paste
        // never got this far.
        performed.push_back(operation);
        // The value 7 matches no result the tests expect elsewhere, so a test that sees 7 come
        // back from the root knows the root returned the target's own result.
        return 7;
    }
    VXRESULT UpdateMenuItemState(const LMenuDescriptor*, int32_t item, NID, LMenuItemState& state) override
    {
        // Only item 2 comes back checked; the menu test asks for item 2 through the box's updater
        // and expects it checked.
        state.checked = item == 2;
        return S_OK;
    }
    std::vector<int32_t> performed;
};

class BaseOperationsTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // The class must be registered before Create, because the first spec below names
        // "Test.EditBox".
        services.Register("Test.EditBox", &CreateControlOfClass<EditBox>);
        // The box holds the button "inner", so the focus can sit below an edit target. "outside"
        // (x 0 to 50, y 200 to 220) and "label" sit beside the box and have no edit target above
        // them.
        Create({Make("Test.EditBox", "box", At(0, 0, 200, 100),
                     {Make("Framework.Button", "inner", At(0, 0, 50, 20))}),
                Make("Framework.Button", "outside", At(0, 200, 50, 20), {}, NumberedLooks(14)),
                Make("Framework.Label", "label", At(100, 200, 50, 20), {}, NumberedLooks(3))});
        // In SetUp, ASSERT_TRUE stops the test when "box" is missing or is not an EditBox, before
        // any test reads the pointer.
        box = FindAs<EditBox>("box");
        ASSERT_TRUE(box);
    }
    LRootWindow& Root() { return *window->root; }

    EditBox* box = nullptr;
};

TEST_F(BaseOperationsTest, ValuesConvertBetweenTheRangeAndZeroToOne)
{
    LControl* label = Find("label");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row sets a range and checks one normalization. Worked rows: 50 in 0..100 gives 50/100 =
    // 0.5. -10 and 150 clamp to 0 and 1. 25 in the reversed range 100..0 gives (25-100)/(0-100) =
    // 0.75. With scale 1, 10 in 1..100 gives log 10 / log 100 = 0.5. An empty range 5..5 and NaN
    // both give 0.
    const struct
    {
        double minimum, maximum;
        int32_t scale;
        double scaled, normalized;
    } rows[] = {
        {0, 100, 0, 50, 0.5}, {0, 100, 0, -10, 0.0}, {0, 100, 0, 150, 1.0}, {100, 0, 0, 25, 0.75},
        {1, 100, 1, 10, 0.5}, {1, 100, 1, 0.5, 0.0}, {5, 5, 0, 5, 0.0},     {0, 100, 0, nan, 0.0},
    };
    for (const auto& row : rows)
    {
        ASSERT_EQ(label->SetValueRange(row.minimum, row.maximum, row.scale), S_OK);
        EXPECT_DOUBLE_EQ(label->NormalizeValue(row.scaled), row.normalized)
            << row.minimum << ".." << row.maximum << " scale " << row.scale << ": " << row.scaled;
        EXPECT_EQ(label->GetValueRangeMin(), row.minimum);
        EXPECT_EQ(label->GetValueRangeMax(), row.maximum);
        EXPECT_EQ(label->GetValueRangeScale(), row.scale);
        // The round trip is only checked for rows inside the range. Clamped rows cannot come back,
        // because 0 turns back into the minimum and not into -10. An empty range or NaN has no
        // single value to return to.
        if (!std::isnan(row.scaled) && row.minimum != row.maximum && row.normalized > 0 && row.normalized < 1)
            EXPECT_NEAR(label->GetValueScaled(row.normalized), row.scaled, 1e-9) << "and back";
    }
    // Scale 1 is the logarithmic one in the rows above, and its minimum of 0 is refused.
    EXPECT_EQ(label->SetValueRange(0, 100, 1), E_INVALIDARG) << "a logarithmic range needs ends above 0";
    // The last row accepted in the loop had scale 0, and the refused call leaves that scale in
    // place.
    EXPECT_EQ(label->GetValueRangeScale(), 0) << "a refused range keeps the last one";
}

TEST_F(BaseOperationsTest, EditCommandsReachTheFocusControlsEditTarget)
{
    // With no focus control, the root has no path to any edit target. It reports nothing as
    // possible and returns S_FALSE.
    Root().ClearFocusControl();
    EXPECT_FALSE(Root().CanPerformEdit(EditCopy)) << "no focus control";
    EXPECT_EQ(Root().PerformEdit(EditCopy), S_FALSE);

    // The focus goes to the button inside the box. The root finds the edit target by looking above
    // the focus, which reaches the EditBox.
    Root().SetFocusControl(RCPtr<LControl>(Find("box/inner")));
    EXPECT_TRUE(Root().CanPerformEdit(EditCopy));
    EXPECT_FALSE(Root().CanPerformEdit(EditPaste));
    EXPECT_EQ(Root().PerformEdit(EditCut), 7);
    // The paste is turned away because CanPerformEdit refuses it, so only the cut ends up in
    // "performed".
    EXPECT_EQ(Root().PerformEdit(EditPaste), S_FALSE) << "the target cannot paste";
    EXPECT_EQ(box->performed, std::vector<int32_t>{EditCut});

    // "outside" is a child of the top control with no EditBox above it, so the root finds no edit
    // target.
    Root().SetFocusControl(RCPtr<LControl>(Find("outside")));
    EXPECT_FALSE(Root().CanPerformEdit(EditCopy)) << "no edit target above the focus";
    EXPECT_EQ(Root().PerformEdit(EditCopy), S_FALSE);

    try
    {
        // Called directly, the base PerformEdit of a control that does not override it throws a
        // logic_error. The message names the method.
        Find("outside")->PerformEdit(EditCopy);
        ADD_FAILURE() << "PerformEdit of a control that is no edit target";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("LControl::PerformEdit must be overridden"),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(BaseOperationsTest, MenusAskTheirControlThroughItsUpdater)
{
    const RCPtr<LMenuItemUpdater> updater = box->GetMenuItemUpdater();
    ASSERT_TRUE(updater);
    // A second call returns the same updater object, so a menu that kept the first one still talks
    // to the same object.
    EXPECT_EQ(box->GetMenuItemUpdater().Get(), updater.Get()) << "made once";
    LMenuItemState state;
    EXPECT_EQ(updater->UpdateMenuItemState(nullptr, 2, u"NID_X", state), S_OK);
    EXPECT_TRUE(state.checked);

    LMenuItemState untouched;
    untouched.label = u"keep";
    const RCPtr<LMenuItemUpdater> plain = Find("label")->GetMenuItemUpdater();
    // The label keeps the base UpdateMenuItemState, which answers S_FALSE and leaves the state as
    // it was.
    EXPECT_EQ(plain->UpdateMenuItemState(nullptr, 0, u"NID_X", untouched), S_FALSE) << "not handled";
    EXPECT_EQ(untouched.label, String(u"keep"));

    // The tree goes: the updater held by a menu no longer reaches its control, and holds no tree.
    window->root->SetRootControl(nullptr);
    // The fixture's own pointers into the tree are cleared as well, so only the updater could
    // still reach the box.
    top = nullptr;
    box = nullptr;
    EXPECT_EQ(updater->UpdateMenuItemState(nullptr, 2, u"NID_X", state), E_FAIL);
}

TEST_F(BaseOperationsTest, StringTablesGiveTheEntriesOfAPrefixInIdOrder)
{
    // Only keys that begin with "CONTEXT_MENU." should match. "CONTEXT_MENUX" and "CONTEXT_MENU"
    // lack the dot. "ACONTEXT_MENU.2" contains the prefix but does not start with it. ".1" is
    // listed before ".0" to show that the result is put in id order.
    LStringTable::Map entries = {{u"CONTEXT_MENU.1", u"b"}, {u"CONTEXT_MENU.0", u"a"},
                                 {u"CONTEXT_MENUX", u"x"},  {u"CONTEXT_MENU", u"c"},
                                 {u"LABEL", u"l"},          {u"ACONTEXT_MENU.2", u"z"}};
    const RCPtr<LStringTable> table = LStringTable::Create(entries);
    IStringPairTable::Pairs pairs;
    table->GetEntriesWithPrefix(u"CONTEXT_MENU.", pairs);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, String(u"CONTEXT_MENU.0"));
    EXPECT_EQ(pairs[1].first, String(u"CONTEXT_MENU.1"));
    // A prefix with no entries leaves the vector empty, so the two pairs from the previous call
    // are not kept.
    table->GetEntriesWithPrefix(u"NONE", pairs);
    EXPECT_TRUE(pairs.empty());
}

TEST_F(BaseOperationsTest, SetNameRenamesWithinTheParentsNames)
{
    LControl* outside = Find("outside");
    // The three results: E_FAIL when a sibling already has the name, S_FALSE for the control's own
    // current name, and S_OK for a real rename. After the rename, the control is found only by its
    // new name.
    EXPECT_EQ(outside->SetName(u"label"), E_FAIL) << "a sibling has the name";
    EXPECT_EQ(outside->SetName(u"outside"), S_FALSE);
    EXPECT_EQ(outside->SetName(u"renamed"), S_OK);
    EXPECT_EQ(Find("renamed"), outside);
    EXPECT_EQ(Find("outside"), nullptr);
}

TEST_F(BaseOperationsTest, AControlsCursorShowsWhileThePointerIsOverIt)
{
    LControl* outside = Find("outside");
    // The fake native window starts with cursor 5, so the test can see when the window's cursor
    // comes back.
    window->os.currentCursor = 5;
    outside->SetCursor(42);
    EXPECT_EQ(window->os.currentCursor, 5) << "the pointer is elsewhere";
    // The point (10, 210) lies inside "outside" (x 0 to 50, y 200 to 220), so the control's cursor
    // takes over on entering.
    Move(10, 210);
    EXPECT_EQ(window->os.currentCursor, 42) << "on entering";
    outside->SetCursor(43);
    EXPECT_EQ(window->os.currentCursor, 43) << "at once while over it";
    // Cursor 0 clears the control's cursor, and the window's cursor 5 shows again while the
    // pointer stays over the control.
    outside->SetCursor(0);
    EXPECT_EQ(window->os.currentCursor, 5) << "the window's cursor from before";
    outside->SetCursor(44);
    EXPECT_EQ(window->os.currentCursor, 44);
    Move(300, 300);
    EXPECT_EQ(window->os.currentCursor, 5) << "on leaving";
}

TEST_F(BaseOperationsTest, TextInputIsAskedForOnlyByAFocusedVisibleControl)
{
    LControl* inner = Find("box/inner");
    Root().ClearFocusControl();
    // Without the focus the request is dropped, so os.textInput records nothing.
    Root().SetTextInputFocus(true, inner, 0);
    EXPECT_TRUE(window->os.textInput.empty()) << "without the focus";
    Root().SetFocusControl(RCPtr<LControl>(inner));
    Root().SetTextInputFocus(true, inner, 0);
    Root().SetTextInputFocus(false, inner, 0);
    // Once the control is hidden, only the request to end text input gets through. The three
    // recorded calls are therefore true and false while shown, then false while hidden.
    inner->SetVisible(false);
    Root().SetTextInputFocus(true, inner, 0);
    Root().SetTextInputFocus(false, inner, 0);
    EXPECT_EQ(window->os.textInput, (std::vector<bool>{true, false, false})) << "hidden: only the end";
}

TEST_F(BaseOperationsTest, ClearLookRegionEmptiesOneLook)
{
    LControl* label = Find("label");
    RectRegion region;
    region.AddRect(RectEdges{0, 0, 10, 10});
    ASSERT_EQ(label->SetLookRegion(0, region), S_OK);
    ASSERT_EQ(label->SetLookRegion(1, region), S_OK);
    // The label has three looks (0 to 2). Indexes 7 and -1 are out of range and are ignored
    // without harm to looks 0 and 1.
    label->ClearLookRegion(1);
    label->ClearLookRegion(7);
    label->ClearLookRegion(-1);
    EXPECT_FALSE(label->GetLook(0)->GetRegion().IsEmpty());
    EXPECT_TRUE(label->GetLook(1)->GetRegion().IsEmpty());
}

} // namespace
