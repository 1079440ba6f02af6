// The type names of the core controls: each builds its class, in the framework's order.
#include "ControlsFixture.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Containers/FileDropper.h"
#include "VXFramework/Controls/Containers/MultiColumnListBox.h"
#include "VXFramework/Controls/Containers/Splitter.h"
#include "VXFramework/Controls/Containers/TreeView.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
#include "VXFramework/Controls/Menus/ComboMenu.h"
#include "VXFramework/Controls/Menus/MainMenu.h"
#include "VXFramework/Controls/Menus/PopupMenu.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/ProgressBar.h"
#include "VXFramework/Controls/RegisterControls.h"
#include "VXFramework/Controls/Scrollbar.h"
#include "VXFramework/Controls/ToolTip.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace ControlsTest;

TEST(RegistrationTest, NamesInOrderAndAFailureStopsTheRegistration)
{
    std::vector<std::string> names;
    EXPECT_EQ(RegisterCoreControls(
                  [&](const char16_t* name, ControlCreateFunction create)
                  {
                      // Names arrive as char16_t strings and are converted to UTF-8 so the list
                      // can be compared with the narrow literals below.
                      names.push_back(Utf8(String(name)));
                      // A null create function turns into E_FAIL. The second half of the test
                      // shows that a failing call becomes the overall result, so such a name would
                      // make the S_OK expectation fail.
                      return create ? VXRESULT(S_OK) : VXRESULT(E_FAIL);
                  }),
              S_OK);
    // The comparison fixes both the set of names and their order, so adding, removing or
    // reordering a registration breaks it. Names are compared exactly as written, including the
    // lower-case "listboxNoScroll" and "listbox2ColumnSortable".
    EXPECT_EQ(names, (std::vector<std::string>{"Framework.Button",
                                               "Framework.OverlayButton",
                                               "Framework.ListBox",
                                               "Framework.listboxNoScroll",
                                               "Framework.ListBoxItem",
                                               "Framework.CheckedListBox",
                                               "Framework.CheckedListBoxItem",
                                               "Framework.ListBoxWithIcons",
                                               "Framework.listbox2ColumnSortable",
                                               "Framework.ScrollBar",
                                               "Framework.ScrollChannel",
                                               "Framework.ComboBox",
                                               "Framework.ComboTextBox",
                                               "Framework.CheckedComboBox",
                                               "Framework.ComboBoxWithIcons",
                                               "Framework.ComboSlider",
                                               "Framework.ComboSlider.DropDownPanel",
                                               "Framework.Slider",
                                               "Framework.Knob",
                                               "Framework.TabControl",
                                               "Framework.Label",
                                               "Framework.TextBox",
                                               "Framework.NumericUpDown",
                                               "Framework.Panel",
                                               "Framework.ToolTip",
                                               "Framework.PopupMenu",
                                               "Framework.MenuItem",
                                               "Framework.ComboMenu",
                                               "Framework.MainMenu",
                                               "Framework.FileDropper",
                                               "Framework.StatusBar",
                                               "Framework.SplitterH",
                                               "Framework.SplitterV",
                                               "Framework.LevelMeter",
                                               "Framework.ProgressBar",
                                               "Framework.TreeView",
                                               "Framework.TreeViewItem",
                                               "Framework.CenteredSlider",
                                               "Framework.CenteredSliderBounds"}));
    // Counts callback invocations during the second registration run only.
    int32_t calls = 0;
    EXPECT_EQ(RegisterCoreControls(
                  [&](const char16_t*, ControlCreateFunction)
                  {
                      ++calls;
                      // In the order listed above, the third call is "Framework.ListBox".
                      return calls == 3 ? VXRESULT(E_INVALIDARG) : VXRESULT(S_OK);
                  }),
              E_INVALIDARG);
    // A count of exactly 3 shows that registration stops at the first failing name and makes no
    // calls for the 36 names that follow it.
    EXPECT_EQ(calls, 3);
}

// Adds nothing to ControlsFixture; it exists only so the test below gets that fixture's setup and
// helpers.
class RegistrationBuildTest : public ControlsFixture
{
};

// Each row pairs a registered name with the class its built control must have. Several names
// resolve to a shared or base class: OverlayButton checks as LListBoxItem, ListBoxWithIcons as
// LCheckedListBox, and ScrollChannel, ComboSlider.DropDownPanel and CenteredSliderBounds as
// LPanel. A dynamic_cast check passes for that class or anything derived from it.
TEST_F(RegistrationBuildTest, EachNameBuildsItsClass)
{
    const struct
    {
        const char* name;
        // Predicate that is true when dynamic_cast reaches the expected class.
        std::function<bool(LControl*)> is;
    } rows[] = {
        {"Framework.Button", [](LControl* c) { return dynamic_cast<LButton*>(c) != nullptr; }},
        {"Framework.OverlayButton", [](LControl* c) { return dynamic_cast<LListBoxItem*>(c) != nullptr; }},
        {"Framework.ListBox", [](LControl* c) { return dynamic_cast<LListBox*>(c) != nullptr; }},
        {"Framework.listboxNoScroll", [](LControl* c) { return dynamic_cast<LListBox*>(c) != nullptr; }},
        {"Framework.ListBoxItem", [](LControl* c) { return dynamic_cast<LListBoxItem*>(c) != nullptr; }},
        {"Framework.CheckedListBox",
         [](LControl* c) { return dynamic_cast<LCheckedListBox*>(c) != nullptr; }},
        {"Framework.CheckedListBoxItem",
         [](LControl* c) { return dynamic_cast<LCheckedListBoxItem*>(c) != nullptr; }},
        {"Framework.ListBoxWithIcons",
         [](LControl* c) { return dynamic_cast<LCheckedListBox*>(c) != nullptr; }},
        {"Framework.ScrollBar", [](LControl* c) { return dynamic_cast<LScrollbar*>(c) != nullptr; }},
        {"Framework.ScrollChannel", [](LControl* c) { return dynamic_cast<LPanel*>(c) != nullptr; }},
        {"Framework.ComboSlider.DropDownPanel",
         [](LControl* c) { return dynamic_cast<LPanel*>(c) != nullptr; }},
        {"Framework.Label", [](LControl* c) { return dynamic_cast<LLabel*>(c) != nullptr; }},
        {"Framework.Panel", [](LControl* c) { return dynamic_cast<LPanel*>(c) != nullptr; }},
        {"Framework.ToolTip", [](LControl* c) { return dynamic_cast<LToolTip*>(c) != nullptr; }},
        {"Framework.PopupMenu", [](LControl* c) { return dynamic_cast<LPopupMenu*>(c) != nullptr; }},
        {"Framework.MenuItem", [](LControl* c) { return dynamic_cast<LMenuListBoxItem*>(c) != nullptr; }},
        {"Framework.ComboMenu", [](LControl* c) { return dynamic_cast<LComboMenu*>(c) != nullptr; }},
        {"Framework.MainMenu", [](LControl* c) { return dynamic_cast<LMainMenu*>(c) != nullptr; }},
        {"Framework.ProgressBar", [](LControl* c) { return dynamic_cast<LProgressBar*>(c) != nullptr; }},
        {"Framework.TreeView", [](LControl* c) { return dynamic_cast<LTreeView*>(c) != nullptr; }},
        {"Framework.TreeViewItem", [](LControl* c) { return dynamic_cast<LTreeViewItem*>(c) != nullptr; }},
        {"Framework.CenteredSliderBounds", [](LControl* c) { return dynamic_cast<LPanel*>(c) != nullptr; }},
        {"Framework.FileDropper", [](LControl* c) { return dynamic_cast<LFileDropper*>(c) != nullptr; }},
        {"Framework.listbox2ColumnSortable",
         [](LControl* c) { return dynamic_cast<LMultiColumnListBox*>(c) != nullptr; }},
        {"Framework.SplitterH", [](LControl* c) { return dynamic_cast<LSplitterH*>(c) != nullptr; }},
        {"Framework.SplitterV", [](LControl* c) { return dynamic_cast<LSplitterV*>(c) != nullptr; }},
    };
    // Every row becomes a sibling named "c0", "c1", … in row order, each in a 10×10 box at the
    // origin. They are all built by one Create call, and the loop below finds each one again by
    // the same generated name.
    std::vector<Spec> children;
    for (size_t i = 0; i < std::size(rows); ++i)
        children.push_back(Make(rows[i].name, ("c" + std::to_string(i)).c_str(), At(0, 0, 10, 10)));
    Create(children);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        LControl* control = Find(("c" + std::to_string(i)).c_str());
        // ASSERT rather than EXPECT: the checks that follow dereference the control, so a missing
        // one must end the test. The row name is streamed into every failure message so the
        // failing type can be identified.
        ASSERT_TRUE(control) << rows[i].name;
        EXPECT_TRUE(rows[i].is(control)) << rows[i].name;
        // Besides having the right class, each control must report that it was created, not only
        // found.
        EXPECT_TRUE(control->IsCreated()) << rows[i].name;
    }
}

} // namespace
