// The container controls: tab control, splitters, file dropper, in a window on the fake native
// window with synthetic pointer input.
#include "../ControlsFixture.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Containers/FileDropper.h"
#include "VXFramework/Controls/Containers/Splitter.h"
#include "VXFramework/Controls/Containers/StatusBar.h"
#include "VXFramework/Controls/Containers/TabControl.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace ControlsTest;

// Tabs a, b, c (buttons 50 wide from x 0) over pages pa, pb, pc; page pc holds a button.
Spec TabsSpec(bool withPages = true, int32_t pages = 3)
{
    Spec tabs = Make("Framework.TabControl", "tabs", At(0, 0, 300, 200), {}, NumberedLooks(1));
    tabs.children.push_back(Make("Framework.Panel", "buttonHolder", At(0, 0, 300, 20), {}, NumberedLooks(1)));
    tabs.children.back().children = {
        Make("Framework.Button", "a", At(0, 0, 50, 20), {}, NumberedLooks(14)),
        Make("Framework.Button", "b", At(50, 0, 50, 20), {}, NumberedLooks(14)),
        Make("Framework.Button", "c", At(100, 0, 50, 20), {}, NumberedLooks(14))};
    // Without pages no pageHolder is made, which the refusal test relies on. With fewer than 3
    // pages, the last tabs have no page. "inside" exists only when pc does.
    if (withPages)
    {
        std::vector<Spec> pageSpecs;
        const char* names[] = {"pa", "pb", "pc"};
        for (int32_t i = 0; i < pages; ++i)
            pageSpecs.push_back(Make("Framework.Panel", names[i], At(0, 0, 300, 180), {}, NumberedLooks(1)));
        if (pages == 3)
            pageSpecs[2].children.push_back(
                Make("Framework.Button", "inside", At(10, 10, 40, 20), {}, NumberedLooks(14)));
        tabs.children.push_back(
            Make("Framework.Panel", "pageHolder", At(0, 20, 300, 180), pageSpecs, NumberedLooks(1)));
    }
    return tabs;
}

class TabControlContainersTest : public ControlsFixture
{
protected:
    std::vector<std::string> Visible() const
    {
        std::vector<std::string> shown;
        // A page counts as shown when IsVisible(0) is true for it. Pages that do not exist are
        // skipped.
        for (const char* page : {"pa", "pb", "pc"})
            if (LControl* control = Find((std::string("tabs/pageHolder/") + page).c_str()))
                if (control->IsVisible(0))
                    shown.push_back(page);
        return shown;
    }
};

TEST_F(TabControlContainersTest, ClickingTabsSwapsPagesWithNotificationsInOrder)
{
    Create({TabsSpec()});
    auto* tabs = FindAs<LTabControl>("tabs");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->GetTabCount(), 3);
    EXPECT_EQ(tabs->GetSelectedTabIndex(), 0);
    EXPECT_EQ(Visible(), (std::vector<std::string>{"pa"}));

    RCPtr<Listener> listener = Listener::Create();
    // Each event with its payload's name and the pages shown at that moment.
    std::vector<std::string> seen;
    listener->onReceive = [&](const ConstRCPtr<LNotification>& notification)
    {
        const auto* payload = dynamic_cast<const LControl*>(notification->data.Get());
        std::string shown;
        for (const std::string& page : Visible())
            shown += page;
        seen.push_back(Utf8(String(notification->nid)) + " " + (payload ? Utf8(payload->GetName()) : "-") +
                       " [" + shown + "]");
    };
    for (const char16_t* nid : {Nid::TabButtonClicked, Nid::TabBecomingUnselected, Nid::TabSelected})
        listener->Listen(tabs, nid);

    // The point (110, 10) falls on button c, which covers x 100 to 150.
    Press(110, 10);
    Release(110, 10);
    // The click is reported while pa still shows. Pa hears it is becoming unselected while it is
    // still shown. Pc is announced only after the swap.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"NID_TAB_BUTTON_CLICKED c [pa]",
                                        "NID_TAB_BECOMING_UNSELECTED pa [pa]", "NID_TAB_SELECTED pc [pc]"}));
    EXPECT_EQ(tabs->GetSelectedTabIndex(), 2);
    EXPECT_EQ(Visible(), (std::vector<std::string>{"pc"}));
    EXPECT_TRUE(Find("tabs/pageHolder/pc/inside")->HasFocus()) << "the page's first control takes the focus";

    // The selected tab again: no "becoming unselected", the selection is announced again.
    seen.clear();
    Press(110, 10);
    Release(110, 10);
    EXPECT_EQ(seen, (std::vector<std::string>{"NID_TAB_BUTTON_CLICKED c [pc]", "NID_TAB_SELECTED pc [pc]"}));

    // A name that matches no tab hides every page and keeps the name.
    seen.clear();
    // SelectTab returns S_OK even for a name no tab has. The index becomes -1, there is no
    // selected page and every page is hidden.
    EXPECT_EQ(tabs->SelectTab(u"nothing"), S_OK);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"NID_TAB_BECOMING_UNSELECTED pc [pc]", "NID_TAB_SELECTED - []"}));
    EXPECT_EQ(tabs->GetSelectedTabIndex(), -1);
    EXPECT_EQ(tabs->GetSelectedTabNameRef(), String(u"nothing"));
    EXPECT_FALSE(tabs->GetSelectedPage());

    EXPECT_EQ(tabs->SelectTabAt(1), S_OK);
    EXPECT_EQ(Visible(), (std::vector<std::string>{"pb"}));
    // Only indexes 0 to 2 exist, so 3 fails and -1 gives no button.
    EXPECT_EQ(tabs->SelectTabAt(3), E_FAIL);
    EXPECT_EQ(tabs->FindTab(u"b"), 1);
    EXPECT_EQ(tabs->GetPage(u"c").Get(), Find("tabs/pageHolder/pc"));
    EXPECT_EQ(tabs->GetTabButtonAt(0).Get(), Find("tabs/buttonHolder/a"));
    EXPECT_FALSE(tabs->GetTabButtonAt(-1));
}

TEST_F(TabControlContainersTest, OnlyTheSelectedTabsButtonIsOnSoItsLookShowsWhichIsActive)
{
    Create({TabsSpec()});
    auto* tabs = FindAs<LTabControl>("tabs");
    ASSERT_TRUE(tabs);
    // Which buttons are on, and whether each shows one of the on looks (7 to 13).
    const auto state = [&]
    {
        std::string out;
        for (const char* name : {"a", "b", "c"})
        {
            LControl* button = Find((std::string("tabs/buttonHolder/") + name).c_str());
            // A value of at least 0.5 counts as on. Looks 7 to 13 are the on looks, as in
            // ButtonTest.
            out += std::string(name) + (button->GetValue() >= 0.5 ? "+" : "-") +
                   (LookOf(button) >= 7 ? "on " : "off ");
        }
        return out;
    };
    EXPECT_EQ(state(), "a+on b-off c-off ");
    Press(110, 10);
    Release(110, 10);
    EXPECT_EQ(state(), "a-off b-off c+on ");
    tabs->SelectTabAt(1);
    EXPECT_EQ(state(), "a-off b+on c-off ");
    tabs->SelectTab(u"nothing");
    // Selecting a name that no tab has turns every button off.
    EXPECT_EQ(state(), "a-off b-off c-off ");
}

TEST_F(TabControlContainersTest, FewerPagesThanTabsSelectsWithoutReadingPastThePages)
{
    Create({TabsSpec(true, 2)});
    auto* tabs = FindAs<LTabControl>("tabs");
    ASSERT_TRUE(tabs);
    // Tab c has no page when only pa and pb exist. It is selected anyway, and no page shows.
    Press(110, 10);
    Release(110, 10);
    EXPECT_EQ(tabs->GetSelectedTabIndex(), 2);
    EXPECT_FALSE(tabs->GetSelectedPage()) << "tab c has no page";
    EXPECT_FALSE(tabs->GetPageAt(2));
    EXPECT_EQ(Visible(), std::vector<std::string>{});
    // (60, 10) lies on button b, whose page pb does exist.
    Press(60, 10);
    Release(60, 10);
    EXPECT_EQ(Visible(), (std::vector<std::string>{"pb"}));
}

TEST_F(TabControlContainersTest, AMissingHolderRefusesTheTabControl)
{
    Create({});
    const struct
    {
        bool pages;
        const char* missing;
    } rows[] = {{false, "pageHolder"}};
    for (const auto& row : rows)
    {
        try
        {
            LControlServices::Get().CreateControl(Build(TabsSpec(row.pages)), top.Get());
            ADD_FAILURE() << "made without " << row.missing;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find(std::string("couldn't find ") + row.missing),
                      std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(top->FindChild(u"tabs"));
    }
    // A tab control with a pageHolder but no buttonHolder is refused as well.
    Spec noButtons = Make("Framework.TabControl", "tabs", At(0, 0, 300, 200),
                          {Make("Framework.Panel", "pageHolder", At(0, 20, 300, 180))});
    EXPECT_THROW(LControlServices::Get().CreateControl(Build(noButtons), top.Get()), std::runtime_error);
    EXPECT_FALSE(top->FindChild(u"tabs"));
}

// A vertical splitter between a left pane (300 wide, at least 100) and a right pane that fills the
// rest (at least 50); the splitter sits on the left pane's right edge.
class SplitterContainersTest : public ControlsFixture
{
protected:
    void CreatePanes()
    {
        Spec left = Make("Framework.Panel", "left", At(0, 0, 300, 480));
        // The splitter's 6 pixels sit at the left pane's right edge through the named position
        // with rel 1. The right pane starts at the splitter's right edge and takes the rest of the
        // width.
        Spec split = Make("Framework.SplitterV", "split", At(0, 0, 6, 480), {}, NumberedLooks(7));
        Spec right = Make("Framework.Panel", "right", At(0, 0, 0, 480));
        left.layout = [](LLayoutDescriptor& l)
        {
            Place(l, 0, 0, 300, 480);
            l.m_xMinSizeAbs = 100;
        };
        split.layout = [](LLayoutDescriptor& l)
        {
            Place(l, 0, 0, 6, 480);
            l.m_xPositionMode = LLayoutDescriptor::PositionNamed;
            l.m_xPositionToControl = u"left";
            l.m_xPositionRel = 1.0f;
        };
        right.layout = [](LLayoutDescriptor& l)
        {
            Place(l, 0, 0, 0, 480);
            l.m_xPositionMode = LLayoutDescriptor::PositionNamed;
            l.m_xPositionToControl = u"split";
            l.m_xPositionRel = 1.0f;
            l.m_xSizeMode = LLayoutDescriptor::SizeClient;
            l.m_xSizeRel = 1.0f;
            l.m_xMinSizeAbs = 50;
        };
        Create({left, split, right});
        splitter = FindAs<LSplitterV>("split");
        ASSERT_TRUE(splitter);
    }
    void Resize(int32_t width, int32_t height)
    {
        window->os.size = {width, height};
        window->root->OnSize(PointT<int32_t>(width, height));
    }
    double X(const char* name) const { return Find(name)->GetRect().x; }
    double W(const char* name) const { return Find(name)->GetRect().width; }

    LSplitterV* splitter = nullptr;
};

TEST_F(SplitterContainersTest, DragStaysWithinThePanesMinimaAndTheSplitterStaysAttached)
{
    CreatePanes();
    ASSERT_EQ(X("split"), 300);
    // The right pane gets 334 = 640 - 300 - 6 when the window is 640 wide.
    ASSERT_EQ(W("right"), 334);
    EXPECT_EQ(services.CursorName(splitter->GetCursor()), "UI_CURSOR_SIZE_WE");

    // The press lands 3 pixels into the splitter (300 + 3), and that offset is kept while
    // dragging.
    Press(303, 100);
    Move(250, 100);
    Move(20, 100);
    // The left pane keeps its minimum: the pointer went at most 200 to the left of the press.
    EXPECT_EQ(X("split"), 100);
    EXPECT_EQ(W("left"), 100);
    EXPECT_EQ(splitter->GetDragMin(), 103);
    // Dragged with the pointer beyond its end (it stopped at the limit): the hover look.
    EXPECT_EQ(LookOf(splitter),
              LSplitterBase::LookHover + (splitter->HasFocus() ? LSplitterBase::LookFocusOffset : 0));
    Move(620, 100);
    // The right pane keeps its minimum of 50.
    EXPECT_EQ(X("split"), 584);
    EXPECT_EQ(W("left"), 584);
    EXPECT_EQ(W("right"), 50);
    Move(403, 100);
    // Release at 403 puts the splitter at 400 and the right pane at 400 + 6 = 406.
    Release(403, 100);
    EXPECT_EQ(X("split"), 400);
    EXPECT_EQ(W("left"), 400);
    EXPECT_EQ(X("right"), 406);

    PositionSpec position;
    SizeSpec size;
    splitter->GetLayout()->GetAxisSpecs(0, position, size);
    EXPECT_EQ(position.mode, LLayoutDescriptor::PositionNamed) << "attached to the pane again";
    EXPECT_EQ(position.toControl, String(u"left"));
    EXPECT_EQ(position.rel, 1.0f);
    // After the drag, the left pane holds the new width and the splitter is named to it again with
    // rel 1 and abs 0.
    EXPECT_EQ(position.abs, 0.0);
    EXPECT_FALSE(splitter->GetAttachedPane());

    // The pane moves the splitter with it afterwards.
    Find("left")->GetLayout()->m_xSizeAbs = 200;
    Find("left")->UpdateLayout();
    EXPECT_EQ(X("split"), 200);
}

TEST_F(SplitterContainersTest, ADisabledSplitterShowsItsLookAndDoesNotMove)
{
    CreatePanes();
    splitter->SetEnabled(false);
    // UpdateConditions is needed so the splitter picks up the disabled state and shows
    // LookDisabled before any input.
    splitter->UpdateConditions();
    EXPECT_EQ(LookOf(splitter), LSplitterBase::LookDisabled);
    // The same drag that moved an enabled splitter leaves this one, and the left pane, at 300.
    Press(303, 100);
    Move(250, 100);
    Move(200, 100);
    Release(200, 100);
    EXPECT_EQ(X("split"), 300);
    EXPECT_EQ(W("left"), 300);
}

TEST_F(SplitterContainersTest, ShrinkingTheWindowBelowAPanesMinimumMovesTheSplitterBack)
{
    CreatePanes();
    // Below 640 the right pane would be 340 - 300 - 6 = 34 wide. The left pane shrinks to 340 - 6
    // - 50 = 284 to keep it at 50.
    Resize(340, 480);
    // The right pane would be 34 wide; the left pane gives up 16 so it keeps its 50.
    EXPECT_EQ(W("left"), 284);
    EXPECT_EQ(X("split"), 284);
    EXPECT_EQ(W("right"), 50);
    // Room enough: nothing moves.
    Resize(640, 480);
    EXPECT_EQ(W("left"), 284);
}

TEST_F(SplitterContainersTest, ASplitterNamingAPaneTheSkinLacksIsRefused)
{
    Create({});
    Spec split = Make("Framework.SplitterH", "split", At(0, 0, 300, 6), {}, NumberedLooks(7));
    split.layout = [](LLayoutDescriptor& l)
    {
        Place(l, 0, 0, 300, 6);
        l.m_yPositionMode = LLayoutDescriptor::PositionNamed;
        l.m_yPositionToControl = u"absent";
    };
    // The split names a pane "absent" that nothing provides. Creation throws and leaves no "split"
    // child.
    EXPECT_THROW(LControlServices::Get().CreateControl(Build(split), top.Get()), std::runtime_error);
    EXPECT_FALSE(top->FindChild(u"split"));
}

class ContainerNamesTest : public ControlsFixture
{
};

TEST_F(ContainerNamesTest, TheNamesWithRequiredChildrenBuildTheirClasses)
{
    // The status bar gets a "label1" child, and the tab control gets both holders from TabsSpec.
    // Both are created.
    Spec bar = Make("Framework.StatusBar", "bar", At(0, 0, 100, 20),
                    {Make("Framework.Label", "label1", At(0, 0, 100, 20))});
    Create({TabsSpec(), bar});
    EXPECT_TRUE(FindAs<LTabControl>("tabs"));
    EXPECT_TRUE(Find("tabs")->IsCreated());
    EXPECT_TRUE(dynamic_cast<LStatusBar*>(Find("bar")));
    EXPECT_TRUE(Find("bar")->IsCreated());
}

class FileDropperContainersTest : public ControlsFixture
{
};

TEST_F(FileDropperContainersTest, TheFirstMoveAfterALeftPressDragsAndTheDropperLeavesAfterOneDrag)
{
    Create({Make("Framework.FileDropper", "dropper", At(10, 10, 20, 20), {}, NumberedLooks(1))});
    auto* dropper = FindAs<LFileDropper>("dropper");
    ASSERT_TRUE(dropper);
    EXPECT_TRUE(dropper->IsVisible(0));
    // The dropper reports itself as not focusable.
    EXPECT_TRUE(dropper->IsNotFocusable(false));

    // The middle and right buttons do not switch it to drag and drop.
    for (int32_t button : {2, 4})
    {
        Move(15, 15);
        window->root->ProcessMouseButton(0, button, 0, PointT<int32_t>(15, 15), 0);
        window->root->ProcessMouseButton(1, button, 0, PointT<int32_t>(15, 15), 0);
        EXPECT_NE(dropper->GetDragMode(), DragAndDrop) << button;
    }

    Press(15, 15);
    EXPECT_EQ(dropper->GetDragMode(), DragAndDrop);
    // With a threshold of 0, the one-pixel move from (15, 15) to (16, 15) already starts the drag.
    EXPECT_EQ(dropper->GetDragThreshold(), 0);
    Move(16, 15);
    EXPECT_TRUE(dropper->IsDragging(0)) << "one pixel starts the drag";
    Move(200, 200);
    // Dropped nowhere: still used up.
    Release(200, 200);
    EXPECT_FALSE(dropper->IsVisible(0));
    // Hidden at the release, the dropper leaves its parent only at the next idle pass.
    Idle();
    EXPECT_FALSE(top->FindChild(u"dropper")) << "removed at the parent's next idle pass";
}

} // namespace

namespace
{

using namespace ControlsTest;

TEST_F(FileDropperContainersTest, ADropperWithoutParentHidesWhenItsDragEnds)
{
    Create({});
    // The dropper is built without a parent, and the layout and rect are set by hand before
    // PostInitialize.
    RCPtr<LFileDropper> dropper(new LFileDropper(nullptr, u"alone"));
    dropper->SetLayout(LLayoutDescriptor::Create());
    dropper->SetRect(PointT<double>(0, 0), PointT<double>(10, 10));
    dropper->PostInitialize();
    EXPECT_TRUE(dropper->IsVisible(0));
    // With no parent to remove it from, ending the drag only hides the dropper.
    dropper->EndDrag();
    EXPECT_FALSE(dropper->IsVisible(0));
}

} // namespace
