// The popup menu, the combo menu and the menu bar in a root window on the fake native window:
// entries and their states, choosing with keys and the pointer, submenus on the fake clock, edges,
// the bar built from its string table.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/Controls/Menus/ComboMenu.h"
#include "VXFramework/Controls/Menus/MainMenu.h"
#include "VXFramework/Controls/Menus/PopupMenu.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

// Drives the framework's popup menu, its title control and the menu bar through a fake native
// window, checking what each shows and what a choice delivers. The fixture registers MenuTestOwner
// under "Test.MenuOwner" and installs a control factory, which submenus need. MakeOwnerWithPopup
// builds the owner, attaches a popup to it and hands the popup a five-entry descriptor.
// MenuBarTest instead fills a string table and builds a bar from it. Tests send keys and pointer
// events through the fixture, and run the fake clock with Advance and Idle. They then read the
// popup's caret, its shown descriptor, the owner's events list and listeners on the root window.
// Tests that loop over cases rebuild the whole window before each case, so no tables, controls or
// focus carry over.
constexpr uint32_t MenuKeyUp = 0x20260000u;
constexpr uint32_t MenuKeyDown = 0x20280000u;
constexpr uint32_t MenuKeyLeft = 0x20250000u;
constexpr uint32_t MenuKeyRight = 0x20270000u;
constexpr uint32_t MenuKeyReturn = 0x200D0000u;
constexpr uint32_t MenuKeyEscape = 0x201B0000u;

// Converts the framework string to UTF-8 so gtest can compare it with and print it as a plain
// std::string.
std::string MenuTestText(const String& text)
{
    return std::string(text.ToUTF8().GetData());
}

// Receives the menus' choices and answers their entries' states.
class MenuTestOwner : public LControl
{
public:
    MenuTestOwner(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    // The base Initialize runs first and its result is returned. The handlers are added on a level
    // created for this owner, whatever that result was. NID_MENU_TEST_C has no handler here, so a
    // choice of C would never show up in events.
    VXRESULT Initialize() override
    {
        const VXRESULT result = LControl::Initialize();
        LNotificationHandler<MenuTestOwner>& level = CreateLevel(this);
        for (const char16_t* nid : {u"NID_MENU_TEST_A", u"NID_MENU_TEST_B", u"NID_MENU_TEST_DEEP"})
            level.AddDirectHandler(&MenuTestOwner::OnChoice, nid);
        return result;
    }
    Handled OnChoice(const ConstRCPtr<LNotificationDistributor>&,
                     const ConstRCPtr<LNotification>& notification)
    {
        // Null when the notification carries no menu activation parameter. The event then records
        // -99 in place of an index.
        const auto* param = dynamic_cast<const LMenuActivationParam*>(notification->data.Get());
        // Each event is "<nid>#<index>". For example, choosing B at index 2 records
        // "NID_MENU_TEST_B#2", which is the exact string the tests compare against.
        events.push_back(MenuTestText(String(notification->nid)) + "#" +
                         std::to_string(param ? param->index : -99));
        return Handled::Yes;
    }
    // Called by the menus when they refresh entry states. Every call is counted, but only B's
    // entry is changed. An empty labelB leaves B's label as the descriptor gives it, and every
    // other entry passes through untouched. Always answers S_OK.
    VXRESULT UpdateMenuItemState(const LMenuDescriptor*, int32_t, NID nid, LMenuItemState& state) override
    {
        ++stateQuestions;
        if (nid == NIDTable::Intern(u"NID_MENU_TEST_B"))
        {
            state.checked = checkB;
            state.enabled = enableB;
            if (!labelB.IsEmpty())
                state.label = labelB;
        }
        return S_OK;
    }
    // Choices delivered straight to this owner, in order. Choices that go to a window queue
    // instead never appear here.
    std::vector<std::string> events;
    // Counts UpdateMenuItemState calls, so a test can prove the popup asked for states when it was
    // shown.
    int32_t stateQuestions = 0;
    // The state given to B on the next state question. Tests set these before Show, because the
    // owner is asked when the popup shows.
    bool checkB = false;
    bool enableB = true;
    String labelB;
};

// Builds a popup spec 120 by 80 at (x, y), with one row template. Each row is 120 by 16 and holds
// a check-box button at its left and a hot-key label at x 80. The popup's menu entries are laid
// out from that template.
Spec MenuTestPopup(const char* name, double x, double y)
{
    Spec row = Make("Framework.MenuItem", "templateItem", At(0, 0, 120, 16),
                    {Make("Framework.Button", "checkBox", At(0, 0, 12, 16), {}, NumberedLooks(14)),
                     Make("Framework.Label", "hotKeyLabel", At(80, 0, 36, 16), {}, NumberedLooks(1, true))},
                    NumberedLooks(14, true));
    Spec popup = Make("Framework.PopupMenu", name, At(x, y, 120, 80), {row}, NumberedLooks(1));
    // x and y are captured by value, so the layout still places the popup at them after the spec
    // has been copied into a descriptor.
    popup.layout = [=](LLayoutDescriptor& l)
    {
        Place(l, x, y, 120, 80);
        // Turning off parent clipping lets a popup reach past its owner's edges. The tests need
        // this near the right and bottom of the window.
        l.m_clipToParent = false;
        l.m_zOrder = 999;
    };
    return popup;
}

class MenuControlsTest : public ControlsFixture
{
protected:
    // The owner class must be registered before any test's Create names "Test.MenuOwner".
    void SetUp() override
    {
        ControlsFixture::SetUp();
        services.Register("Test.MenuOwner", &CreateControlOfClass<MenuTestOwner>);
        // Submenus are copies of their popup's descriptor, made by the factory.
        services.SetControlFactory(LControlFactory::Create(u"Tidewell"));
    }
    // Drops the fixture's popup reference and the factory before the base tear-down, so none of
    // this fixture's objects are held past it.
    void TearDown() override
    {
        popup = nullptr;
        services.SetControlFactory(nullptr);
        ControlsFixture::TearDown();
    }
    // An owner at (10, 10) with a popup child showing A, a separator, B (Ctrl+B), a disabled C and
    // the submenu Sub holding Deep.
    void MakeOwnerWithPopup(double popupX = 20, double popupY = 20)
    {
        // The popup is made apart from the owner's spec, through CreateControl with the owner as
        // parent. This lets tests rebuild it at other places.
        Create({Make("Test.MenuOwner", "owner", At(10, 10, 300, 200), {}, NumberedLooks(1))});
        owner = FindAs<MenuTestOwner>("owner");
        ASSERT_TRUE(owner);
        const RCPtr<LControl> created =
            services.CreateControl(Build(MenuTestPopup("menu", popupX, popupY)), owner);
        popup = RCPtr<LPopupMenu>(dynamic_cast<LPopupMenu*>(created.Get()));
        ASSERT_TRUE(popup);
        // Indices after the calls below: 0 A, 1 separator, 2 B, 3 C (added with enabled false), 4
        // Sub, whose submenu holds Deep at 0.
        menu = LMenuDescriptor::Create();
        menu->AddItem(0, u"A", u"NID_MENU_TEST_A", true, false);
        menu->InsertSeparator(1);
        menu->AddItem(2, u"B", u"NID_MENU_TEST_B", true, false);
        menu->AddItem(3, u"C", u"NID_MENU_TEST_C", false, false);
        const RCPtr<LMenuItemDescriptor> sub = LMenuItemDescriptor::Create(u"Sub", String(), true, false);
        sub->AddItem(0, u"Deep", u"NID_MENU_TEST_DEEP", true, false);
        menu->InsertItem(4, sub);
        // The popup takes its copy at this call. A later change to menu, such as a new label or
        // new hot-key text, shows only after SetMenuDescriptor is called again, as some tests do.
        ASSERT_EQ(popup->SetMenuDescriptor(menu), S_OK);
    }
    // Used before keys go to a submenu or a bar's popup. It has the same guard as Show, so a popup
    // that already has the focus is not given it again.
    static void Focus(LPopupMenu& menuPopup)
    {
        if (!menuPopup.HasFocus())
            menuPopup.SetFocus(true);
    }
    void Show()
    {
        popup->SetVisible(true);
        // A popup that has the focus already would take another SetFocus as a press that dismisses it.
        if (!popup->HasFocus())
            popup->SetFocus(true);
    }

    // Points into the window's control tree, which owns the owner. It is reset whenever a test
    // rebuilds the window.
    MenuTestOwner* owner = nullptr;
    RCPtr<LPopupMenu> popup;
    // The owner's descriptor. The popup shows a copy of it, so tests use it to check that the
    // original stays as it was.
    RCPtr<LMenuDescriptor> menu;
};

TEST_F(MenuControlsTest, PopupShowsACopyAndSkipsWhatCannotBeChosen)
{
    MakeOwnerWithPopup();
    EXPECT_NE(popup->GetMenuDescriptor().Get(), menu.Get()) << "a copy is shown";
    EXPECT_EQ(popup->GetItemCount(), 5u);
    EXPECT_EQ(MenuTestText(popup->GetItemText(2)), "B");
    EXPECT_EQ(popup->GetSeparatorCount(), 1);
    // Index 1 is the separator and index 3 is C, which was added disabled. Only 0, 2 and 4 can be
    // chosen.
    const bool selectable[] = {true, false, true, false, true};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(popup->IsItemSelectable(i), selectable[i]) << i;
    EXPECT_TRUE(popup->IsItemMarked(4)) << "an entry with a submenu is marked";
    // Reordering is refused on a popup. The later check on the count shows that neither refusal
    // changed what is shown.
    EXPECT_EQ(popup->SwapItems(0, 2), E_NOTIMPL);
    EXPECT_EQ(popup->SetMenuDescriptor(nullptr), E_INVALIDARG);
    EXPECT_EQ(popup->GetItemCount(), 5u) << "nothing changes";

    Show();
    // Puts the caret on entry 0, where the key walk starts.
    popup->SelectRange(0, -1, true);
    // From 0, Down lands on 2. A second Down lands on 4, and Up from 4 goes back to 2, skipping
    // index 3 each time.
    Key(MenuKeyDown);
    EXPECT_EQ(popup->GetCaret(), 2) << "Down skips the separator";
    Key(MenuKeyDown);
    EXPECT_EQ(popup->GetCaret(), 4) << "and the disabled entry";
    Key(MenuKeyUp);
    EXPECT_EQ(popup->GetCaret(), 2);
    // Moving the caret onto Sub with a key opens nothing, so there is no submenu to check
    // afterwards.
    EXPECT_FALSE(popup->GetOpenSubmenu());
}

TEST_F(MenuControlsTest, ChoosingDeliversTheEntryThenTellsListenersOnceAndTheContextMenuGoes)
{
    MakeOwnerWithPopup();
    RCPtr<Listener> listener = Listener::Create();
    std::vector<std::string> order;
    // Each listener delivery records how many choices the owner had at that moment. "after 1"
    // therefore proves the owner got B first.
    listener->onReceive = [&](const ConstRCPtr<LNotification>& n)
    { order.push_back(MenuTestText(String(n->nid)) + " after " + std::to_string(owner->events.size())); };
    listener->Listen(popup.Get(), u"NID_ITEM_ACTIVATED");
    Show();
    // Caret on B, index 2, so Return chooses it with that index.
    popup->SelectRange(2, -1, true);
    Key(MenuKeyReturn);
    EXPECT_EQ(owner->events, std::vector<std::string>({"NID_MENU_TEST_B#2"}));
    EXPECT_EQ(order, std::vector<std::string>({"NID_ITEM_ACTIVATED after 1"})) << "once, after the entry";
    EXPECT_FALSE(popup->IsVisible(0));
    EXPECT_TRUE(popup->IsDismissing());
    EXPECT_EQ(popup->GetParent().Get(), owner) << "removed at the next idle pass, not inside the choice";
    // Only this idle pass takes the dismissing popup off its owner.
    Idle();
    EXPECT_FALSE(owner->FindChild(u"menu"));
    listener->UnregisterAll();
}

TEST_F(MenuControlsTest, ShortcutTextsComeFromTheWindowsBindings)
{
    MakeOwnerWithPopup();
    // The binding goes in before the second SetMenuDescriptor. The shown copy's hot-key texts are
    // filled when the copy is made.
    const KeyCode key = KeyCode::Parse(String(u"Ctrl+VKEY_F7"));
    ASSERT_EQ(window->root->GetHotKeyManager()->AddBinding(key, u"NID_MENU_TEST_B"), S_OK);
    menu->GetItem(0)->hotKeyText = u"Given";
    ASSERT_EQ(popup->SetMenuDescriptor(menu), S_OK);
    const RCPtr<LMenuDescriptor> shown = popup->GetMenuDescriptor();
    // B, at index 2, has the Ctrl+F7 binding, so its text is the key's display string. C, at index
    // 3, has no binding and stays empty.
    EXPECT_EQ(shown->GetItem(2)->hotKeyText, key.ToDisplayString());
    EXPECT_EQ(MenuTestText(shown->GetItem(0)->hotKeyText), "Given") << "a text given stays";
    EXPECT_TRUE(shown->GetItem(3)->hotKeyText.IsEmpty()) << "no binding, no text";
    EXPECT_TRUE(menu->GetItem(2)->hotKeyText.IsEmpty()) << "the owner's descriptor is left alone";
}

TEST_F(MenuControlsTest, StatesComeFromTheOwnerWhenThePopupShows)
{
    MakeOwnerWithPopup();
    // Set before Show, since Show is when the owner is asked.
    owner->checkB = true;
    owner->labelB = u"Bee";
    Show();
    EXPECT_GT(owner->stateQuestions, 0);
    const RCPtr<LMenuDescriptor> shown = popup->GetMenuDescriptor();
    EXPECT_TRUE(shown->GetItem(2)->checked);
    EXPECT_EQ(MenuTestText(shown->GetItem(2)->label), "Bee");
    EXPECT_TRUE(popup->IsItemChecked(2));
    EXPECT_FALSE(menu->GetItem(2)->checked) << "the owner's descriptor is never changed";

    // Copies B's current shown state. Setting it again unchanged returns 1, while setting a
    // changed state returns S_OK.
    LMenuItemState same;
    shown->GetItemState(2, same);
    EXPECT_EQ(popup->SetItemState(2, same), 1);
    // Index 9 is past the five entries.
    EXPECT_EQ(popup->SetItemState(9, same), E_INVALIDARG);
    same.enabled = false;
    // Disabling B through the popup makes it unselectable, just as C is.
    EXPECT_EQ(popup->SetItemState(2, same), S_OK);
    EXPECT_FALSE(popup->IsItemSelectable(2));
}

TEST_F(MenuControlsTest, SubmenuOpensAfterTheDelayAndKeysMoveThroughTheChain)
{
    MakeOwnerWithPopup();
    Show();
    const RectT<double> row = popup->GetItemRect(4);
    PointT<double> origin;
    popup->GetWindowPosition(origin);
    // The pointer goes to window coordinates 5 pixels into row 4 and halfway down it. The row's
    // rectangle is relative to the popup, so the popup's window origin is added.
    Move(int32_t(origin.x + row.x + 5), int32_t(origin.y + row.y + row.height / 2));
    ASSERT_EQ(popup->GetCaret(), 4) << "the pointer selects the submenu entry";
    EXPECT_TRUE(popup->IsSubmenuTimerArmed());
    // After exactly the delay, the idle pass opens nothing. One more tick opens the submenu, so
    // the delay must be passed, not just reached.
    Advance(LPopupMenu::SubmenuDelay);
    Idle();
    EXPECT_FALSE(popup->GetOpenSubmenu()) << "exactly 250 ms opens nothing";
    Advance(1);
    Idle();
    ASSERT_TRUE(popup->GetOpenSubmenu());
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    EXPECT_EQ(MenuTestText(submenu->GetItemText(0)), "Deep");
    PointT<double> subOrigin;
    submenu->GetWindowPosition(subOrigin);
    // The submenu starts at the row's right edge or beyond, allowing 1 pixel for rounding.
    EXPECT_GE(subOrigin.x, origin.x + row.x + row.width - 1) << "to the right of the entry";

    // The keyboard: Left closes the submenu, Up and Down open nothing, Right opens it with its
    // first entry selected.
    Focus(*submenu);
    Key(MenuKeyLeft);
    EXPECT_FALSE(popup->GetOpenSubmenu());
    // Moving the pointer off the popup stops hovering from choosing entries, so only keys move the
    // caret from here on.
    Move(5, 460); // the pointer leaves the popup
    Focus(*popup);
    popup->SelectRange(2, -1, true);
    Key(MenuKeyDown);
    EXPECT_EQ(popup->GetCaret(), 4);
    // 1000 is far past the submenu delay. Nothing opens, which shows that a caret moved by a key
    // does not start the timer.
    Advance(1000);
    Idle();
    EXPECT_FALSE(popup->GetOpenSubmenu()) << "a caret moved by a key opens nothing";
    Key(MenuKeyRight);
    ASSERT_TRUE(popup->GetOpenSubmenu());
    EXPECT_EQ(popup->GetOpenSubmenu()->GetCaret(), 0);

    // Return in the submenu chooses its entry; Escape would dismiss the whole chain.
    Focus(*popup->GetOpenSubmenu());
    // Deep is at index 0 of the submenu, so the owner gets "NID_MENU_TEST_DEEP#0".
    Key(MenuKeyReturn);
    EXPECT_EQ(owner->events, std::vector<std::string>({"NID_MENU_TEST_DEEP#0"}));
    Idle();
    EXPECT_FALSE(owner->FindChild(u"menu")) << "the whole chain went";
}

TEST_F(MenuControlsTest, EscapeInASubmenuDismissesTheChainAndAClickedSubmenuEntryKeepsItsPopup)
{
    MakeOwnerWithPopup();
    Show();
    // Caret on Sub, index 4, which holds a submenu.
    popup->SelectRange(4, -1, true);
    Key(MenuKeyReturn);
    ASSERT_TRUE(popup->GetOpenSubmenu()) << "activating a submenu entry opens its submenu";
    EXPECT_TRUE(popup->IsVisible(0)) << "and keeps the popup that holds it shown";
    EXPECT_TRUE(popup->GetOpenSubmenu()->IsVisible(0));
    // Opening a submenu is not a choice, so the owner has received nothing.
    EXPECT_TRUE(owner->events.empty());
    Focus(*popup->GetOpenSubmenu());
    // Escape goes to the focused submenu, yet it is the root popup that starts dismissing. The
    // next idle pass takes the whole chain off the owner.
    Key(MenuKeyEscape);
    EXPECT_TRUE(popup->IsDismissing());
    Idle();
    EXPECT_FALSE(owner->FindChild(u"menu"));
}

TEST_F(MenuControlsTest, SubmenuStaysInsideTheWindowAtTheRightAndBottomEdges)
{
    // The window's top control is 640 x 480; the popup sits near its bottom-right corner.
    MakeOwnerWithPopup(560, 380);
    Show();
    // Opened directly rather than by the delay or by keys.
    ASSERT_EQ(popup->OpenSubmenu(4), S_OK);
    const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
    ASSERT_TRUE(submenu);
    PointT<double> origin;
    popup->GetWindowPosition(origin);
    PointT<double> subOrigin;
    submenu->GetWindowPosition(subOrigin);
    EXPECT_LT(subOrigin.x, origin.x) << "opens to the left of its parent";
    // 0.5 of slack allows for rounding of the layout.
    EXPECT_LE(subOrigin.y + submenu->GetRect().height, 480.0 + 0.5) << "ends at the bottom edge";
    // Entry 0 is A, which has no submenu. The refusal leaves the submenu that is already open in
    // place.
    EXPECT_EQ(popup->OpenSubmenu(0), E_INVALIDARG);
    EXPECT_EQ(popup->GetOpenSubmenu().Get(), submenu.Get()) << "the open submenu stays";
}

TEST_F(MenuControlsTest, ASubmenuReopenedWhileTheOldOneIsHeldLeavesTheOldOneUsable)
{
    MakeOwnerWithPopup();
    Show();
    ASSERT_EQ(popup->OpenSubmenu(4), S_OK);
    // Held as a delivery inside it holds it.
    const RCPtr<LPopupMenu> first = popup->GetOpenSubmenu();
    // Opening the same entry again replaces the submenu with a new control. The earlier one stays
    // alive only through first.
    ASSERT_EQ(popup->OpenSubmenu(4), S_OK);
    const RCPtr<LPopupMenu> second = popup->GetOpenSubmenu();
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_FALSE(first->GetParent()) << "the closed one left";
    EXPECT_FALSE(first->IsVisible(0));
    // The detached submenu still has its copy of Sub's one entry. ProcessKey with a null key is
    // refused as NotUsed rather than acted on.
    EXPECT_EQ(first->GetItemCount(), 1u) << "and is still whole while held";
    EXPECT_EQ(popup->FindChild(u"submenu").Get(), second.Get());
    EXPECT_EQ(first->ProcessKey(RCPtr<LKeyParam>()), InputUse::NotUsed);
    // The idle pass leaves the new submenu attached to the popup.
    Idle();
    EXPECT_EQ(second->GetParent().Get(), popup.Get());
}

TEST_F(MenuControlsTest, ChoicesFollowTheQueueTheyWereLastGiven)
{
    MakeOwnerWithPopup();
    RCPtr<LNotificationQueue> firstQueue(new LNotificationQueue());
    RCPtr<LNotificationQueue> secondQueue(new LNotificationQueue());
    RCPtr<LNotificationDistributor> firstOut(new LNotificationDistributor());
    RCPtr<LNotificationDistributor> secondOut(new LNotificationDistributor());
    firstQueue->SetDistributor(firstOut.Get());
    secondQueue->SetDistributor(secondOut.Get());
    // A null queue is refused. The second call replaces the first queue, so only the second queue
    // gets the choice.
    EXPECT_EQ(popup->SetNotificationQueue(nullptr), E_INVALIDARG);
    EXPECT_EQ(popup->SetNotificationQueue(firstQueue), S_OK);
    EXPECT_EQ(popup->SetNotificationQueue(secondQueue), S_OK) << "the popup moved to another window";
    // Without auto-dismiss, the popup stays on its owner after the choice, as the last check
    // shows.
    popup->SetAutoDismiss(false);
    Show();
    popup->SelectRange(0, -1, true);
    Key(MenuKeyReturn);
    // The choice of A sits in the second queue as one entry. No idle pass runs, so neither the
    // distributor nor the owner sees it.
    EXPECT_EQ(firstQueue->GetCount(), 0);
    EXPECT_EQ(secondQueue->GetCount(), 1);
    EXPECT_TRUE(owner->events.empty()) << "queued, not handed to the owner";
    EXPECT_EQ(popup->GetParent().Get(), owner) << "a popup that does not dismiss itself stays";
    // Both queues are shut down here because the test made them itself.
    firstQueue->Shutdown();
    secondQueue->Shutdown();
}

TEST_F(MenuControlsTest, AContextMenuOpensAtThePointerInsideTheWindow)
{
    MakeOwnerWithPopup();
    const struct
    {
        int32_t x, y;
        bool atPointer;
    } rows[] = {{100, 120, true}, {630, 470, false}};
    for (const auto& row : rows)
    {
        Move(row.x, row.y);
        // Places the popup at the pointer and also shows it and gives it the focus, as the checks
        // that follow show.
        ASSERT_EQ(popup->PlaceNearAnchor(), S_OK);
        // The layout is brought up to date before the position is read.
        popup->UpdateLayout();
        PointT<double> at;
        popup->GetWindowPosition(at);
        const RectT<double>& size = popup->GetRect();
        EXPECT_TRUE(popup->IsVisible(0));
        EXPECT_TRUE(popup->HasFocus());
        if (row.atPointer)
        {
            EXPECT_EQ(at.x, row.x);
            EXPECT_EQ(at.y, row.y);
        }
        else
        {
            EXPECT_EQ(at.x + size.width, 640.0) << "pushed back to end at the right edge";
            EXPECT_EQ(at.y + size.height, 480.0) << "and at the bottom";
        }
    }
}

TEST_F(MenuControlsTest, ActivationParametersAreNeverShortWhileEarlierOnesAreHeld)
{
    // Makes 100 parameters for the same descriptor and keeps them all. It then releases the first
    // 50 and makes 100 more, leaving 150 alive. Each parameter keeps the index it was given, as
    // held[99] shows.
    std::vector<RCPtr<LMenuActivationParam>> held;
    const RCPtr<LMenuDescriptor> shown = LMenuDescriptor::Create();
    for (int32_t i = 0; i < 100; ++i)
    {
        held.push_back(LMenuActivationParam::Create(shown, i));
        ASSERT_TRUE(held.back());
    }
    EXPECT_EQ(held[99]->index, 99);
    held.erase(held.begin(), held.begin() + 50);
    for (int32_t i = 0; i < 100; ++i)
        held.push_back(LMenuActivationParam::Create(shown, i));
    EXPECT_EQ(held.size(), 150u);
}

// --- Combo menu and menu bar

Spec MenuTestTitle(const char* name, double x, double width = 40, bool focusable = true)
{
    // The same popup spec as the stand-alone menus, named "popupMenu" and laid out at 0, 0. Its
    // relative y of 1.0 places it against the title's far y edge rather than the title's top.
    Spec popup = MenuTestPopup("popupMenu", 0, 0);
    popup.layout = [](LLayoutDescriptor& l)
    {
        Place(l, 0, 0, 120, 80);
        l.m_yPositionRel = 1.0f;
        l.m_clipToParent = false;
        l.m_zOrder = 999;
    };
    // The title is 18 high at (x, 0). The popup is its only child.
    Spec title = Make("Framework.ComboMenu", name, At(x, 0, width, 18), {popup}, NumberedLooks(4, true));
    if (!focusable)
    {
        // As the shipped skins give their titles: a press on one cannot take the focus.
        auto place = title.layout;
        // The original layout is captured by value and applied first. Only the tab stop is then
        // overridden, to -1.
        title.layout = [place](LLayoutDescriptor& l)
        {
            place(l);
            l.m_tabStop = -1;
        };
    }
    return title;
}

class MenuBarTest : public MenuControlsTest
{
protected:
    // A screen holding the bar "mainMenu" (its template title and the table's titles) and a button
    // that has the focus before the bar is used.
    void MakeBar(const std::vector<std::pair<const char16_t*, const char16_t*>>& strings)
    {
        // All strings go under "Test.MenuOwner|mainMenu". "MENU_LABEL.NN" gives title NN, and
        // "CONTEXT_MENUN.NN.<nid>" gives entry NN of menu N. An id such as
        // "CONTEXT_MENU0.01.Recent." makes a submenu, whose entries use
        // "CONTEXT_MENU0.Recent.NN.<nid>". They must be set before Create, which builds the bar.
        for (const auto& [id, text] : strings)
            services.SetString("Test.MenuOwner|mainMenu", id, text);
        Create({Make("Test.MenuOwner", "owner", At(0, 0, 640, 480),
                     {
                         Make("Framework.MainMenu", "mainMenu", At(0, 0, 640, 18),
                              {MenuTestTitle("templateMenu", 0, 40, focusableTitles)}, NumberedLooks(1)),
                         Make("Framework.Button", "button", At(10, 100, 60, 20), {}, NumberedLooks(14)),
                         Make("Framework.Label", "label", At(10, 300, 200, 20), {}, NumberedLooks(1, true)),
                     },
                     NumberedLooks(1))});
        owner = FindAs<MenuTestOwner>("owner");
        bar = FindAs<LMainMenu>("owner/mainMenu");
        ASSERT_TRUE(owner && bar);
        // The bar asks the owner for entry states through this updater. In one test that is how
        // Allow ends up checked.
        bar->SetMenuItemUpdater(owner->GetMenuItemUpdater());
    }
    // A raw pointer; the bar keeps the title alive.
    LComboMenu* Title(int32_t n) const { return bar->GetMenu(n).Get(); }
    // One "name:text:first entry " group per title. For example, File with Open gives
    // "File:File:Open ". A title with no descriptor or no entries leaves the third part empty, and
    // a bar with no titles gives "".
    std::string Titles() const
    {
        std::string out;
        for (int32_t i = 0; i < bar->GetMenuCount(); ++i)
        {
            const RCPtr<LComboMenu> title = bar->GetMenu(i);
            const RCPtr<LMenuDescriptor> shown = title->GetMenuDescriptor();
            out += MenuTestText(title->GetName()) + ":" + MenuTestText(title->GetText()) + ":" +
                   (shown && shown->GetItemCount() ? MenuTestText(shown->GetItem(0)->label) : "") + " ";
        }
        return out;
    }
    // Presses and releases 5 pixels inside the control's top-left corner, in window coordinates,
    // so the press lands on the control itself.
    void Click(LControl* control)
    {
        PointT<double> origin;
        control->GetWindowPosition(origin);
        Press(int32_t(origin.x + 5), int32_t(origin.y + 5));
        Release(int32_t(origin.x + 5), int32_t(origin.y + 5));
    }

    // Moves first so the pointer is at the press point. The buttons the fake window reports are
    // set only between the press and the release, and both events go straight to the root.
    void RightClick(int32_t x, int32_t y)
    {
        Move(x, y);
        window->os.buttons = 4;
        window->root->ProcessMouseButton(0, MouseButtonRight, 0, PointT<int32_t>(x, y), 0);
        window->os.buttons = 0;
        window->root->ProcessMouseButton(1, MouseButtonRight, 0, PointT<int32_t>(x, y), 0);
    }
    // Builds File, holding Open and the submenu Recent with Deep, and Options, holding Allow,
    // which is B.
    void MakeFileAndOptions()
    {
        MakeBar({{u"MENU_LABEL.00", u"File"},
                 {u"MENU_LABEL.01", u"Options"},
                 {u"CONTEXT_MENU0.00.NID_MENU_TEST_A", u"Open"},
                 {u"CONTEXT_MENU0.01.Recent.", u"Recent"},
                 {u"CONTEXT_MENU0.Recent.00.NID_MENU_TEST_DEEP", u"Deep"},
                 {u"CONTEXT_MENU1.00.NID_MENU_TEST_B", u"Allow"}});
    }

    LMainMenu* bar = nullptr;
    // Read by MakeBar, so it must be set before MakeBar is called.
    bool focusableTitles = true;
};

TEST_F(MenuBarTest, TitlesComeFromTheTableOnlyWhenLabelsAndMenusMatch)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const char16_t*, const char16_t*>> strings;
        const char* titles;
    } cases[] = {
        {"the updater's table",
         {{u"MENU_LABEL.00", u"File"}, {u"CONTEXT_MENU0.00.NID_MENU_FILE_SELECT", u"Select Firmware File"}},
         "File:File:Select Firmware File "},
        {"two of each",
         {{u"MENU_LABEL.00", u"File"},
          {u"MENU_LABEL.01", u"Options"},
          {u"CONTEXT_MENU0.00.NID_A", u"Open"},
          {u"CONTEXT_MENU1.00.NID_B", u"Allow"}},
         "File:File:Open Options:Options:Allow "},
        {"a gap in the labels",
         {{u"MENU_LABEL.00", u"File"},
          {u"MENU_LABEL.02", u"Help"},
          {u"CONTEXT_MENU0.00.NID_A", u"Open"},
          {u"CONTEXT_MENU1.00.NID_B", u"About"}},
         ""},
        {"a negative or huge label number",
         {{u"MENU_LABEL.-1", u"Bad"},
          {u"MENU_LABEL.99999999", u"Huge"},
          {u"CONTEXT_MENU0.00.NID_A", u"Open"}},
         ""},
    };
    for (const auto& c : cases)
    {
        // Each case needs a fresh window. Clearing the tables drops the earlier case's strings,
        // and the new window starts with no controls or focus.
        services.tables.clear();
        top = nullptr;
        window = std::make_unique<Window>(services);
        services.topLevel.clear();
        MakeBar(c.strings);
        EXPECT_EQ(Titles(), c.titles) << c.what;
        // The skin menu count is 0 in every case, whether or not titles were built.
        EXPECT_EQ(bar->GetSkinMenuCount(), 0) << c.what;
    }
}

TEST_F(MenuBarTest, InsertingBeforeTheFirstMovesEveryTitleRight)
{
    MakeBar({{u"MENU_LABEL.00", u"File"},
             {u"MENU_LABEL.01", u"Options"},
             {u"CONTEXT_MENU0.00.NID_A", u"Open"},
             {u"CONTEXT_MENU1.00.NID_B", u"Allow"}});
    const RCPtr<LMenuDescriptor> edit = LMenuDescriptor::Create();
    edit->AddItem(0, u"Cut", u"NID_CUT", true, false);
    // Inserting before File returns index 0. File and Options then shift to 1 and 2.
    EXPECT_EQ(bar->InsertMenuBefore(u"File", u"Edit", u"Edit", edit), 0);
    EXPECT_EQ(Titles(), "Edit:Edit:Cut File:File:Open Options:Options:Allow ");
    EXPECT_EQ(bar->FindMenuIndex(u"Options"), 2);
    EXPECT_EQ(bar->GetMenuName(1), u"File");
    // A name already on the bar, an index past the three titles and an unknown anchor name are all
    // refused. Index 3, equal to the count, appends instead.
    EXPECT_EQ(bar->AddMenu(u"File"), E_INVALIDARG);
    EXPECT_EQ(bar->InsertMenu(9, u"X", u"X", edit), E_INVALIDARG);
    EXPECT_EQ(bar->InsertMenuBefore(u"Nowhere", u"X", u"X", edit), E_INVALIDARG);
    EXPECT_EQ(bar->InsertMenu(3, u"Help", u"Help", edit), 3) << "at the end";
    EXPECT_EQ(bar->GetMenuCount(), 4);
}

TEST_F(MenuBarTest, ATitleOpensSwitchesOnHoverAndAChoiceReturnsTheFocus)
{
    MakeBar({{u"MENU_LABEL.00", u"File"},
             {u"MENU_LABEL.01", u"Options"},
             {u"CONTEXT_MENU0.00.NID_MENU_TEST_A", u"Open"},
             {u"CONTEXT_MENU1.00.NID_MENU_TEST_B", u"Allow"}});
    RCPtr<Listener> listener = Listener::Create();
    // The listener is on the root, where the bar's choices go, rather than on the owner.
    listener->Register(window->root.Get(), u"NID_MENU_TEST_B", 0);
    LControl* button = Find("owner/button");
    // The button holds the focus before the bar is used, so the test can check that the focus
    // returns to it.
    button->SetFocus(true);
    ASSERT_TRUE(button->HasFocus());
    // B is Allow, the first entry of Options, so it should show as checked.
    owner->checkB = true;

    Click(Title(0));
    ASSERT_TRUE(Title(0)->IsDroppedDown());
    EXPECT_EQ(LookOf(Title(0)), LComboMenu::LookOpen);
    PointT<double> origin;
    Title(1)->GetWindowPosition(origin);
    // Only the pointer moves here, with no press. That alone switches the open menu from File to
    // Options.
    Move(int32_t(origin.x + 5), int32_t(origin.y + 5));
    EXPECT_FALSE(Title(0)->IsDroppedDown()) << "the pointer moving onto the next title switches menus";
    ASSERT_TRUE(Title(1)->IsDroppedDown());
    const RCPtr<LPopupMenu> options = Title(1)->GetPopupMenu();
    EXPECT_TRUE(options->GetMenuDescriptor()->GetItem(0)->checked) << "the state came from the owner";

    options->SelectRange(0, -1, true);
    Focus(*options);
    // Allow is at index 0. Return hides the popup and gives the focus back to the button.
    Key(MenuKeyReturn);
    EXPECT_FALSE(Title(1)->IsDroppedDown());
    EXPECT_EQ(options->GetParent().Get(), Title(1)) << "a bar's popup only hides";
    EXPECT_TRUE(button->HasFocus()) << "the focus went back to where it was";
    EXPECT_TRUE(listener->events.empty()) << "queued in the window";
    // The choice is queued in the window and reaches the listener only at this idle pass.
    Idle();
    EXPECT_EQ(listener->events.size(), 1u);
    listener->UnregisterAll();

    Title(1)->SetEnabled(false);
    EXPECT_EQ(LookOf(Title(1)), LComboMenu::LookDisabled);
}

TEST_F(MenuControlsTest, ATitleWithoutPopupIsATitleThatNeverOpens)
{
    // A title with no popup child. Neither ShowDropDown nor a press on it can drop anything down.
    Create({Make("Framework.ComboMenu", "bare", At(10, 10, 60, 20), {}, NumberedLooks(4, true))});
    auto* title = FindAs<LComboMenu>("bare");
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->GetPopupMenu());
    EXPECT_FALSE(title->GetMenuDescriptor());
    title->ShowDropDown(true);
    EXPECT_FALSE(title->IsDroppedDown());
    Press(20, 20);
    Release(20, 20);
    Move(200, 200);
    EXPECT_FALSE(title->IsDroppedDown());
    // After the pointer leaves, the title is back to its normal look.
    EXPECT_EQ(LookOf(title), LComboMenu::LookNormal);
}

TEST_F(MenuBarTest, APopupWiderThanTheRoomLeftIsPushedBackIntoTheWindow)
{
    MakeBar({{u"MENU_LABEL.00", u"File"}, {u"CONTEXT_MENU0.00.NID_A", u"Open"}});
    const RCPtr<LComboMenu> title = bar->GetMenu(0);
    PositionSpec position;
    SizeSpec size;
    // Axis 0 is taken here as the x axis. Only the absolute position changes, to 600, so the
    // 120-wide popup would reach x 720 if left at the title.
    title->GetLayout()->GetAxisSpecs(0, position, size);
    position.abs = 600;
    title->SetAxisSpecs(0, position, size);
    title->ShowDropDown(true);
    const RCPtr<LPopupMenu> popup = title->GetPopupMenu();
    PointT<double> origin;
    popup->GetWindowPosition(origin);
    // The popup ends inside the 640 width, allowing 0.5 for rounding, and does not start left of
    // the window.
    EXPECT_LE(origin.x + popup->GetRect().width, 640.0 + 0.5);
    EXPECT_GE(origin.x, 0.0);
    title->ShowDropDown(false);
}

TEST_F(MenuBarTest, AnOpenMenuClosesOnAPressAnywhereElseAndOnItsTitleAgain)
{
    const struct
    {
        const char* what;
        // Case 2 presses at (400, 400), where only the owner lies. Case 4 right-clicks at (400,
        // 200).
        int which; // 0 the button, 1 the label, 2 the owner's empty area, 3 the title, 4 a right press
    } ways[] = {
        {"a press on a button", 0},
        {"a press on a label", 1},
        {"a press on the window's background", 2},
        {"a press on the title", 3},
        {"a right press elsewhere", 4},
    };
    // 2 title kinds times 5 ways gives 10 runs, each in a freshly built window.
    for (const bool focusable : {true, false})
        for (const auto& way : ways)
        {
            const std::string what = std::string(way.what) + (focusable ? "" : ", title without focus");
            services.tables.clear();
            top = nullptr;
            window = std::make_unique<Window>(services);
            services.topLevel.clear();
            focusableTitles = focusable;
            MakeFileAndOptions();
            LControl* button = Find("owner/button");
            button->SetFocus(true);
            Click(Title(0));
            ASSERT_TRUE(Title(0)->IsDroppedDown()) << what;
            // Opening a title hands the keys to its popup, as this check shows.
            ASSERT_TRUE(Title(0)->GetPopupMenu()->HasFocus()) << what;
            switch (way.which)
            {
            case 0:
                Click(button);
                break;
            case 1:
                Click(Find("owner/label"));
                break;
            case 2:
                Press(400, 400);
                Release(400, 400);
                break;
            case 3:
                Click(Title(0));
                break;
            default:
                RightClick(400, 200);
                break;
            }
            EXPECT_FALSE(Title(0)->IsDroppedDown()) << what;
            // After every way of closing, no title is left dropped down and the popup no longer
            // holds the focus.
            EXPECT_FALSE(Title(0)->GetPopupMenu()->HasFocus()) << what << ": a hidden menu keeps no keys";
            for (int32_t i = 0; i < bar->GetMenuCount(); ++i)
                EXPECT_FALSE(Title(i)->IsDroppedDown()) << what << ": title " << i;
            // The pointer is moved away before the look is read, so hover cannot affect it.
            Move(400, 400);
            EXPECT_EQ(LookOf(Title(0)), LComboMenu::LookNormal) << what;
            // The title must still open on the next press and close on the one after, so the
            // closing left no stale state.
            Click(Title(0));
            EXPECT_TRUE(Title(0)->IsDroppedDown()) << what << ": the next press opens it again";
            Click(Title(0));
            EXPECT_FALSE(Title(0)->IsDroppedDown()) << what << ": and the one after closes it";
        }
}

TEST_F(MenuBarTest, AChoiceInASubmenuClosesTheWholeMenu)
{
    // Titles that cannot take the focus, as the helper's comment says the shipped skins give them.
    focusableTitles = false;
    MakeFileAndOptions();
    LControl* button = Find("owner/button");
    button->SetFocus(true);
    Click(Title(0));
    const RCPtr<LPopupMenu> file = Title(0)->GetPopupMenu();
    // Entry 1 of File is Recent, which holds the submenu.
    ASSERT_EQ(file->OpenSubmenu(1), S_OK);
    const RCPtr<LPopupMenu> recent = file->GetOpenSubmenu();
    ASSERT_TRUE(recent);
    // The pointer releases over the submenu's entry, as after a drag from the title.
    const RectT<double> row = recent->GetItemRect(0);
    PointT<double> origin;
    recent->GetWindowPosition(origin);
    const int32_t x = int32_t(origin.x + row.x + 5);
    const int32_t y = int32_t(origin.y + row.y + row.height / 2);
    // A press and release on Deep's row, half a row down, chooses it by the pointer.
    Press(x, y);
    Release(x, y);
    EXPECT_FALSE(Title(0)->IsDroppedDown()) << "the bar's menu closes with its submenu";
    EXPECT_FALSE(file->GetOpenSubmenu());
    EXPECT_TRUE(button->HasFocus());
    Idle();
    // The choice goes to the window's queue, not straight to the owner, so even after idling the
    // owner's events stay empty.
    EXPECT_EQ(owner->events, std::vector<std::string>()) << "queued in the window, not handed to the owner";
    // Options must then open on one press and close on the next, the same as it did before the
    // choice.
    Click(Title(1));
    EXPECT_TRUE(Title(1)->IsDroppedDown());
    EXPECT_FALSE(Title(0)->IsDroppedDown());
    Click(Title(1));
    EXPECT_FALSE(Title(1)->IsDroppedDown()) << "a title press after the choice closes, as before it";
}

TEST_F(MenuBarTest, ADisabledTitleNeverOpensByThePointerPassingOverIt)
{
    MakeFileAndOptions();
    // Options is disabled before File opens. Hovering onto it later must neither open it nor close
    // File.
    Title(1)->SetEnabled(false);
    Click(Title(0));
    ASSERT_TRUE(Title(0)->IsDroppedDown());
    PointT<double> origin;
    Title(1)->GetWindowPosition(origin);
    Move(int32_t(origin.x + 5), int32_t(origin.y + 5));
    EXPECT_FALSE(Title(1)->IsDroppedDown());
    EXPECT_EQ(LookOf(Title(1)), LComboMenu::LookDisabled);
    EXPECT_TRUE(Title(0)->IsDroppedDown()) << "the open menu stays";
}

TEST_F(MenuBarTest, ASkinChangeKeepsTheTitlesTheProgramAdded)
{
    MakeFileAndOptions();
    const RCPtr<LMenuDescriptor> help = LMenuDescriptor::Create();
    help->AddItem(0, u"About", u"NID_ABOUT", true, false);
    // Index 2 equals the count, so Help is appended after File and Options.
    ASSERT_EQ(bar->InsertMenu(2, u"Help", u"Help", help), 2);
    const std::string before = Titles();
    ASSERT_EQ(before, "File:File:Open Options:Options:Allow Help:Help:About ");
    PointT<double> firstBefore;
    Title(0)->GetWindowPosition(firstBefore);
    // The skin changes: the window's whole tree takes its descriptors again.
    ASSERT_GE(top->ApplyDescriptor(top->GetDescriptor()), 0);
    ASSERT_EQ(bar, FindAs<LMainMenu>("owner/mainMenu"));
    EXPECT_EQ(Titles(), before);
    ASSERT_EQ(bar->GetMenuCount(), 3);
    PointT<double> first;
    Title(0)->GetWindowPosition(first);
    EXPECT_EQ(first.x, firstBefore.x) << "the first title keeps the template's place";
    // Each title after the first starts where the one before ends, so the x offsets add up. For
    // example, with the template width of 40, title 1 would start 40 pixels after title 0.
    for (int32_t i = 1; i < 3; ++i)
    {
        PointT<double> left;
        PointT<double> right;
        Title(i - 1)->GetWindowPosition(left);
        Title(i)->GetWindowPosition(right);
        EXPECT_EQ(right.x, left.x + Title(i - 1)->GetRect().width)
            << "title " << i << " follows the one before";
    }
    EXPECT_EQ(bar->AddMenu(u"More"), S_OK) << "titles can still be added";
    Title(1)->ShowDropDown(true);
    EXPECT_TRUE(Title(1)->IsDroppedDown());
    EXPECT_EQ(MenuTestText(Title(1)->GetPopupMenu()->GetItemText(0)), "Allow");
}

TEST_F(MenuControlsTest, ATitleOutsideABarSendsItsChoiceToTheWindow)
{
    // The title sits directly on the owner rather than on a bar, and it cannot take the focus.
    Create({Make("Test.MenuOwner", "owner", At(0, 0, 640, 480), {MenuTestTitle("help", 10, 40, false)},
                 NumberedLooks(1))});
    owner = FindAs<MenuTestOwner>("owner");
    auto* title = FindAs<LComboMenu>("owner/help");
    ASSERT_TRUE(owner && title);
    const RCPtr<LMenuDescriptor> help = LMenuDescriptor::Create();
    help->AddItem(0, u"About", u"NID_MENU_TEST_A", true, false);
    // Set directly on the title's popup, since there is no string table here.
    ASSERT_EQ(title->GetPopupMenu()->SetMenuDescriptor(help), S_OK);
    RCPtr<Listener> listener = Listener::Create();
    listener->Register(window->root.Get(), u"NID_MENU_TEST_A", 0);
    title->ShowDropDown(true);
    const RCPtr<LPopupMenu> popup = title->GetPopupMenu();
    popup->SelectRange(0, -1, true);
    Key(MenuKeyReturn);
    EXPECT_FALSE(title->IsDroppedDown());
    Idle();
    // As on a bar, the choice reaches the window's listener only after the idle pass.
    EXPECT_EQ(listener->events.size(), 1u) << "the choice reached the window";
    listener->UnregisterAll();
}

// A title's open menu outside a bar is left with Escape, which gives the focus back to the control
// that held it when the menu opened, or with Tab and Shift+Tab, which move on from that control.
TEST_F(MenuControlsTest, EscapeAndTabLeaveATitlesMenuAndTheFocusGoesOnFromWhereItWas)
{
    Create({Make("Test.MenuOwner", "owner", At(0, 0, 640, 480),
                 {Make("Framework.Button", "first", At(100, 200, 40, 20), {}, NumberedLooks(7)),
                  Make("Framework.Button", "middle", At(150, 200, 40, 20), {}, NumberedLooks(7)),
                  Make("Framework.Button", "last", At(200, 200, 40, 20), {}, NumberedLooks(7)),
                  MenuTestTitle("help", 10, 40, false)},
                 NumberedLooks(1))});
    auto* title = FindAs<LComboMenu>("owner/help");
    LControl* first = Find("owner/first");
    LControl* middle = Find("owner/middle");
    LControl* last = Find("owner/last");
    ASSERT_TRUE(title && first && middle && last);
    const RCPtr<LMenuDescriptor> help = LMenuDescriptor::Create();
    help->AddItem(0, u"About", u"NID_MENU_TEST_A", true, false);
    ASSERT_EQ(title->GetPopupMenu()->SetMenuDescriptor(help), S_OK);
    const struct
    {
        uint32_t key;
        LControl* focus;
        const char* what;
    } rows[] = {{KeyWords::Escape, middle, "Escape"},
                {KeyWords::Pressed(VirtualKey::Tab), last, "Tab"},
                {KeyWords::Pressed(VirtualKey::Tab, KeyCode::ShiftBit), first, "Shift+Tab"}};
    for (const auto& row : rows)
    {
        // Middle takes the focus before each opening, so every row starts from the same control.
        middle->SetFocus(true);
        title->ShowDropDown(true);
        ASSERT_TRUE(title->GetPopupMenu()->HasFocus()) << row.what;
        Key(row.key);
        EXPECT_FALSE(title->IsDroppedDown()) << row.what;
        EXPECT_TRUE(row.focus->HasFocus()) << row.what;
    }
}

TEST_F(MenuControlsTest, TheShortcutTakesTheColourOfItsRowsLabel)
{
    // Row looks whose label colours differ: the shortcut must follow the row's current look.
    MakeOwnerWithPopup();
    const KeyCode key = KeyCode::Parse(String(u"Ctrl+VKEY_F7"));
    // B and C both get bindings, so their rows show shortcut text. A stays without one.
    ASSERT_EQ(window->root->GetHotKeyManager()->AddBinding(key, u"NID_MENU_TEST_B"), S_OK);
    ASSERT_EQ(window->root->GetHotKeyManager()->AddBinding(KeyCode::Parse(String(u"Ctrl+VKEY_F8")),
                                                           u"NID_MENU_TEST_C"),
              S_OK);
    // Set again so that the new copy picks up the bindings.
    ASSERT_EQ(popup->SetMenuDescriptor(menu), S_OK);
    Show();
    auto shortcutPart = [&](int32_t item) -> const LVisualPart*
    {
        // RefreshItemRow gives the row that shows an entry, or leaves -1 when no row does.
        // shortcutPart then has no part to return.
        int32_t row = -1;
        popup->RefreshItemRow(item, row);
        if (row < 0)
            return nullptr;
        const RCPtr<LListBoxItem> control = popup->GetRowControl(row);
        const RCPtr<LControl> hotKey = control->FindChild(u"hotKeyLabel");
        // The part is compared as a pointer, so equal means the shortcut and the row use the very
        // same text colour part.
        return hotKey && hotKey->GetLook(-1) ? hotKey->GetLook(-1)->GetTextForegroundPart().Get() : nullptr;
    };
    auto rowPart = [&](int32_t item) -> const LVisualPart*
    {
        int32_t row = -1;
        popup->RefreshItemRow(item, row);
        const RCPtr<LListBoxItem> control = popup->GetRowControl(row);
        return control->GetLook(-1)->GetTextForegroundPart().Get();
    };
    // The caret on B gives three different looks: B is selected, C is disabled and A is plain.
    popup->SelectRange(2, -1, true);
    const struct
    {
        int32_t item;
        const char* what;
    } rows[] = {{2, "the selected row"}, {3, "the disabled row"}, {0, "a plain row"}};
    std::vector<const LVisualPart*> seen;
    for (const auto& row : rows)
    {
        ASSERT_TRUE(rowPart(row.item)) << row.what;
        EXPECT_EQ(shortcutPart(row.item), rowPart(row.item)) << row.what;
        seen.push_back(shortcutPart(row.item));
    }
    // The selected and disabled rows use different parts, and so do the disabled and plain rows,
    // so the test can tell which look the shortcut followed.
    EXPECT_NE(seen[0], seen[1]) << "the looks differ, so the colours do";
    EXPECT_NE(seen[1], seen[2]);
}

TEST_F(MenuControlsTest, ASubmenuWithRoomOnNeitherSideStaysInTheWindow)
{
    const struct
    {
        double popupX, popupY;
        const char* what;
    } cases[] = {{300, 20, "the middle of a narrow window"}, {10, 420, "near the bottom"}};
    for (const auto& c : cases)
    {
        services.tables.clear();
        top = nullptr;
        window = std::make_unique<Window>(services);
        services.topLevel.clear();
        MakeOwnerWithPopup(c.popupX, c.popupY);
        // A submenu wider than the room on either side of its popup.
        const RCPtr<LMenuItemDescriptor> sub = menu->GetItem(4);
        // The label is changed on the owner's descriptor, so the submenu only sees it after
        // SetMenuDescriptor is called again.
        sub->GetItem(0)->label = u"A long entry that fills most of the window's width at this size of font";
        ASSERT_EQ(popup->SetMenuDescriptor(menu), S_OK);
        Show();
        ASSERT_EQ(popup->OpenSubmenu(4), S_OK);
        const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
        ASSERT_TRUE(submenu);
        // The submenu's size depends on its long label, so the layout is brought up to date before
        // its position is read.
        submenu->UpdateLayout();
        PointT<double> at;
        submenu->GetWindowPosition(at);
        EXPECT_GE(at.x, 0.0) << c.what;
        EXPECT_GE(at.y, 0.0) << c.what;
        // All four edges stay within 640 by 480, with 0.5 of slack for rounding.
        EXPECT_LE(at.x + submenu->GetRect().width, 640.0 + 0.5) << c.what;
        EXPECT_LE(at.y + submenu->GetRect().height, 480.0 + 0.5) << c.what;
    }
}

TEST_F(MenuControlsTest, APopupTallerThanTheWindowEndsAtItsBottomAndEveryRowCanBeReached)
{
    // 40 entries of 16 pixels: 640 pixels in a window 480 high.
    const struct
    {
        bool context;
        const char* what;
    } cases[] = {{false, "shown below its place"}, {true, "opened at the pointer"}};
    for (const auto& c : cases)
    {
        services.tables.clear();
        top = nullptr;
        window = std::make_unique<Window>(services);
        services.topLevel.clear();
        // Placed at (20, 30) when shown below its place. The pointer case uses (200, 300) instead.
        MakeOwnerWithPopup(20, 30);
        const RCPtr<LMenuDescriptor> many = LMenuDescriptor::Create();
        for (int32_t i = 0; i < 40; ++i)
            many->AddItem(i, String(("Entry " + std::to_string(i)).c_str()), u"NID_MENU_TEST_A", true, false);
        ASSERT_EQ(popup->SetMenuDescriptor(many), S_OK);
        if (c.context)
        {
            Move(200, 300);
            ASSERT_EQ(popup->PlaceNearAnchor(), S_OK);
        }
        else
            Show();
        popup->UpdateLayout();
        PointT<double> at;
        popup->GetWindowPosition(at);
        EXPECT_GE(at.y, 0.0) << c.what;
        EXPECT_LE(at.y + popup->GetRect().height, 480.0 + 0.5) << c.what << ": it ends inside the window";
        // The popup is shortened to fit, but still keeps more than 100 pixels of height.
        EXPECT_GT(popup->GetRect().height, 100.0) << c.what << ": and uses the room it has";
        popup->SelectRange(0, -1, true);
        // 39 Down presses take the caret from 0 to the last entry, 39, with no separators or
        // disabled entries to skip.
        for (int32_t i = 0; i < 39; ++i)
            Key(MenuKeyDown);
        ASSERT_EQ(popup->GetCaret(), 39) << c.what;
        RectT<double> client;
        popup->GetClientRect(client);
        const RectT<double> last = popup->GetItemRect(39);
        // The last row's rectangle lies within the client area, allowing 0.5 for rounding, which
        // shows that the list scrolled to keep the caret visible.
        EXPECT_GE(last.y, client.y - 0.5) << c.what << ": the last row scrolled into view";
        EXPECT_LE(last.y + last.height, client.y + client.height + 0.5) << c.what;
        // Cleared so that the check after Return sees only this choice.
        owner->events.clear();
        Key(MenuKeyReturn);
        EXPECT_EQ(owner->events, std::vector<std::string>({"NID_MENU_TEST_A#39"})) << c.what;
    }
}

} // namespace
