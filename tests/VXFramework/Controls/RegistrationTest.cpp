// The type names of the core controls: each builds its class, in the framework's order.
#include "ControlsFixture.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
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
                      names.push_back(Utf8(String(name)));
                      return create ? VXRESULT(S_OK) : VXRESULT(E_FAIL);
                  }),
              S_OK);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Framework.Button", "Framework.OverlayButton", "Framework.ListBox",
                         "Framework.listboxNoScroll", "Framework.ListBoxItem", "Framework.CheckedListBox",
                         "Framework.CheckedListBoxItem", "Framework.ListBoxWithIcons", "Framework.ScrollBar",
                         "Framework.ScrollChannel", "Framework.ComboSlider.DropDownPanel", "Framework.Label",
                         "Framework.Panel", "Framework.ToolTip", "Framework.ProgressBar",
                         "Framework.CenteredSliderBounds"}));
    int32_t calls = 0;
    EXPECT_EQ(RegisterCoreControls(
                  [&](const char16_t*, ControlCreateFunction)
                  {
                      ++calls;
                      return calls == 3 ? VXRESULT(E_INVALIDARG) : VXRESULT(S_OK);
                  }),
              E_INVALIDARG);
    EXPECT_EQ(calls, 3);
}

class RegistrationBuildTest : public ControlsFixture
{
};

TEST_F(RegistrationBuildTest, EachNameBuildsItsClass)
{
    const struct
    {
        const char* name;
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
        {"Framework.ProgressBar", [](LControl* c) { return dynamic_cast<LProgressBar*>(c) != nullptr; }},
        {"Framework.CenteredSliderBounds", [](LControl* c) { return dynamic_cast<LPanel*>(c) != nullptr; }},
    };
    std::vector<Spec> children;
    for (size_t i = 0; i < std::size(rows); ++i)
        children.push_back(Make(rows[i].name, ("c" + std::to_string(i)).c_str(), At(0, 0, 10, 10)));
    Create(children);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        LControl* control = Find(("c" + std::to_string(i)).c_str());
        ASSERT_TRUE(control) << rows[i].name;
        EXPECT_TRUE(rows[i].is(control)) << rows[i].name;
        EXPECT_TRUE(control->IsCreated()) << rows[i].name;
    }
}

} // namespace
