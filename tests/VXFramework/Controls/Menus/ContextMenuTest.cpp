// A control's context menu: the menus of its string table, the forwarding of entries bound as
// shortcuts, and the right click that opens a popup made from the skin's "contextMenu".
#include "VXFramework/Controls/ControlsFixture.h"
#include "SkinTestSupport.h"

#include "VXFramework/ControlBase/Control/MenuPopupBox.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

std::string ContextMenuText(const String& text)
{
    // Converts a menu label to UTF-8 so it can be compared with plain strings.
    return std::string(text.ToUTF8().GetData());
}

// Stands in for the popup menu: records what the opening control asks of it.
class ContextMenuStandIn : public LControl, public IMenuPopupBox
{
public:
    ContextMenuStandIn(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    VXRESULT SetMenuDescriptor(const RCPtr<LMenuDescriptor>& shown) override
    {
        // Records whether the popup was visible when it got its menu: "menu(0)" means it was still
        // hidden.
        calls += "menu(" + std::to_string(IsVisible(0)) + ") ";
        menu = shown;
        return S_OK;
    }
    VXRESULT PlaceNearAnchor() override
    {
        calls += "place ";
        // Becomes visible only when placed, which lets the test check the order of the two calls.
        SetVisible(true);
        return S_OK;
    }
    std::string calls;
    RCPtr<LMenuDescriptor> menu;
};

// Remembers the popup its context menu made.
class ContextMenuOwner : public LControl
{
public:
    ContextMenuOwner(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    // Keeps the popup its context menu made. It stays null while no popup was made.
    void OnContextMenuCreated(const RCPtr<LControl>& popup) override { created = popup; }
    RCPtr<LControl> created;
};

class ContextMenuTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        services.Register("Test.ContextMenuOwner", &CreateControlOfClass<ContextMenuOwner>);
        services.Register("Test.ContextMenuStandIn", &CreateControlOfClass<ContextMenuStandIn>);
        // Every test has this owner at (10, 10), 100 × 40, so the point (20, 20) falls inside it.
        Create({Make("Test.ContextMenuOwner", "owner", At(10, 10, 100, 40), {}, NumberedLooks(1))});
        owner = FindAs<ContextMenuOwner>("owner");
        ASSERT_TRUE(owner);
    }
    void TearDown() override
    {
        // Drops any factory a test loaded, so its skin does not reach the next test.
        services.SetControlFactory(nullptr);
        ControlsFixture::TearDown();
    }
    // A skin whose "contextMenu" is of the class given.
    void UseSkinWithContextMenu(const char* className)
    {
        // The skin has one "contextMenu" of the given class, sized 50 × 30.
        const std::string file = folder.Write(
            "Skins.xml",
            std::string("<Ostrel_Skin_Definitions><Application Name=\"Tidewell\"/><Skins>"
                        "<Skin Name=\"S\"><SubControl Class=\"") +
                className +
                "\" Name=\"contextMenu\" XSizeToControl=\"Self\" XSizeAbs=\"50\" "
                "YSizeToControl=\"Self\" YSizeAbs=\"30\"/></Skin></Skins></Ostrel_Skin_Definitions>");
        const RCPtr<LControlFactory> factory = LControlFactory::Create(u"Tidewell");
        // A failure here returns only from this helper, and the test goes on without the skin.
        ASSERT_EQ(factory->LoadSkins(VX::Test::Wide(file)), S_OK);
        services.SetControlFactory(factory);
    }
    void RightClick(int32_t x, int32_t y)
    {
        Move(x, y);
        window->os.buttons = MouseButtonRight;
        window->root->ProcessMouseButton(0, MouseButtonRight, 0, PointT<int32_t>(x, y), 0);
        window->os.buttons = 0;
        window->root->ProcessMouseButton(1, MouseButtonRight, 0, PointT<int32_t>(x, y), 0);
    }

    VX::Test::SkinTempFolder folder;
    ContextMenuOwner* owner = nullptr;
};

TEST_F(ContextMenuTest, StringTableMenusComeInTheOrderOfTheirNames)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const char16_t*, const char16_t*>> strings;
        std::vector<std::string> firstLabels;
    } cases[] = {
        {"numbered menus",
         {{u"CONTEXT_MENU1.00.NID_A", u"A"}, {u"CONTEXT_MENU0.00.NID_B", u"B"}},
         {"B", "A"}},
        {"one unnumbered menu wins over numbered ones",
         {{u"CONTEXT_MENU.00.NID_C", u"C"}, {u"CONTEXT_MENU0.00.NID_B", u"B"}},
         {"C"}},
        {"the shipped bar's table",
         {{u"MENU_LABEL.00", u"File"}, {u"CONTEXT_MENU0.00.NID_MENU_FILE_SELECT", u"Select"}},
         {"Select"}},
        {"no menus", {{u"LABEL", u"caption"}}, {}},
    };
    int32_t index = 0;
    for (const auto& c : cases)
    {
        // Each case gets its own control name, so its strings do not mix with those of earlier
        // cases.
        const std::string name = "holder" + std::to_string(index++);
        for (const auto& [id, text] : c.strings)
            services.SetString("Framework.Panel|" + name, id, text);
        const RCPtr<LControl> holder =
            services.CreateControl(Build(Make("Test.Control", name.c_str(), At(0, 0, 10, 10))), top.Get());
        ASSERT_TRUE(holder);
        std::vector<RCPtr<LMenuDescriptor>> menus;
        holder->BuildContextMenus(menus);
        std::vector<std::string> labels;
        for (const auto& menu : menus)
            labels.push_back(menu->GetItemCount() ? ContextMenuText(menu->GetItem(0)->label) : "(empty)");
        EXPECT_EQ(labels, c.firstLabels) << c.what;
    }
    std::vector<RCPtr<LMenuDescriptor>> none;
    owner->BuildContextMenus(none);
    EXPECT_TRUE(none.empty()) << "a control without a table has no menus";
}

TEST_F(ContextMenuTest, EntriesBoundAsShortcutsAreHandedToTheShortcutOwner)
{
    LRootWindow& root = *window->root;
    ASSERT_TRUE(root.GetHotKeyManager());
    // Binds Ctrl+F5 to the notification that the menu entry below sends.
    ASSERT_EQ(root.GetHotKeyManager()->AddBinding(KeyCode::Parse(String(u"Ctrl+VKEY_F5")),
                                                  u"NID_MENU_TEST_DUPLICATE"),
              S_OK);
    RCPtr<Listener> listener = Listener::Create();
    listener->Register(&root, u"NID_MENU_TEST_DUPLICATE", 0);
    listener->Register(&root, u"NID_MENU_TEST_UNBOUND", 0);

    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    const RCPtr<LMenuItemDescriptor> sub = LMenuItemDescriptor::Create(u"Edit", String(), true, false);
    sub->AddItem(0, u"Duplicate", u"NID_MENU_TEST_DUPLICATE", true, false);
    menu->InsertItem(0, sub);
    menu->AddItem(1, u"Other", u"NID_MENU_TEST_UNBOUND", true, false);
    ASSERT_EQ(owner->SetContextMenu(menu), S_OK);
    EXPECT_EQ(owner->GetContextMenu(), menu.Get());

    auto choose = [&](const char16_t* nid)
    { return owner->ReceiveNotification(nullptr, LNotification::Create(nid, nullptr)); };
    // The entry sits inside the "Edit" submenu and is still forwarded, because the binding is
    // searched through submenus.
    EXPECT_EQ(choose(u"NID_MENU_TEST_DUPLICATE"), HandledResult(Handled::Yes))
        << "the bound entry inside the submenu is forwarded";
    EXPECT_EQ(choose(u"NID_MENU_TEST_UNBOUND"), HandledResult(Handled::No))
        << "an entry no shortcut binds is not";
    Idle();
    // The forwarded notification appears only after Idle, and only once: the unbound entry
    // produced nothing.
    ASSERT_EQ(listener->events.size(), 1u);
    EXPECT_NE(listener->events[0].find("NID_MENU_TEST_DUPLICATE"), std::string::npos) << listener->events[0];
    EXPECT_FALSE(listener->lastData) << "posted without data";

    ASSERT_EQ(owner->SetContextMenu(nullptr), S_OK);
    EXPECT_EQ(owner->GetContextMenu(), nullptr);
    // Once the menu is removed, the same notification is no longer forwarded, and no second event
    // follows.
    EXPECT_EQ(choose(u"NID_MENU_TEST_DUPLICATE"), HandledResult(Handled::No))
        << "the old menu's forwarding goes with it";
    Idle();
    EXPECT_EQ(listener->events.size(), 1u);
    listener->UnregisterAll();
}

TEST_F(ContextMenuTest, ARightClickOpensThePopupFromTheSkinWithTheMenu)
{
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->AddItem(0, u"One", u"NID_ONE", true, false);
    // The owner has no menu yet, so nothing is made.
    RightClick(20, 20);
    EXPECT_FALSE(owner->created) << "no menu, no popup";

    owner->SetContextMenu(menu);
    RightClick(20, 20);
    EXPECT_FALSE(owner->created) << "a skin without \"contextMenu\" shows nothing";
    EXPECT_FALSE(owner->FindChild(u"contextMenu"));

    UseSkinWithContextMenu("Test.ContextMenuStandIn");
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(owner, u"NID_RIGHT_CLICK");
    RightClick(20, 20);
    auto* popup = dynamic_cast<ContextMenuStandIn*>(owner->created.Get());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetParent().Get(), owner) << "the popup is the clicked control's child";
    // The popup gets the menu while hidden, then is placed, which makes it visible.
    EXPECT_EQ(popup->calls, "menu(0) place ") << "given the menu while hidden, then placed";
    EXPECT_EQ(popup->menu.Get(), menu.Get());
    EXPECT_TRUE(popup->IsVisible(0));
    EXPECT_EQ(listener->events.size(), 1u) << "the click is told as before";
    listener->UnregisterAll();
    owner->created = nullptr;

    // A skin whose "contextMenu" is no popup leaves no stray child behind.
    owner->ScheduleChildRemoval(RCPtr<LControl>(popup));
    Idle();
    UseSkinWithContextMenu("Test.Control");
    // A "contextMenu" of a class that is no IMenuPopupBox makes no popup. After Idle, no child of
    // that name is left.
    RightClick(20, 20);
    EXPECT_FALSE(owner->created);
    Idle();
    EXPECT_FALSE(owner->FindChild(u"contextMenu"));
}

} // namespace
