// The control tree when an allocation fails: every allocation of an insertion is made to fail in
// turn (and, in a second sweep, every one after it as well). An insertion that fails leaves the tree
// as it was, no control stays linked half-made, and the tree is then let go cleanly with nothing
// left alive.
#include "FailingAllocation.h"

#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/Controls/Menus/ComboMenu.h"
#include "VXFramework/Controls/Menus/MainMenu.h"
#include "VXFramework/Controls/Menus/PopupMenu.h"

#include <gtest/gtest.h>

#include <optional>

#include <sstream>

namespace
{

using namespace ControlsTest;
using OutOfMemoryTest::SweepAllocations;
using OutOfMemoryTest::SweepRun;

std::string Text(const String& text)
{
    return std::string(text.ToUTF8().GetData());
}

// The tree below the control as text: names, nesting, texts.
std::string Shape(const LControl* control)
{
    std::string out = Text(control->GetName());
    if (!control->GetText().IsEmpty())
        out += "'" + Text(control->GetText()) + "'";
    const auto& children = control->GetChildren();
    if (children.GetCount() == 0)
        return out;
    out += "(";
    for (int32_t i = 0; i < children.GetCount(); ++i)
        out += (i ? " " : "") + Shape(children.GetAt(i, 0).Get());
    return out + ")";
}

// The links the child list keeps besides the ones CheckInvariants looks at: each child is found by
// its name, and each child's link to its parent is counted on the parent.
std::string CheckLinks(LControl* top)
{
    std::ostringstream problems;
    std::vector<RCPtr<LControl>> all;
    top->CollectDescendants(all);
    all.insert(all.begin(), RCPtr<LControl>(top));
    for (const RCPtr<LControl>& control : all)
    {
        const auto& children = control->GetChildren();
        for (int32_t i = 0; i < children.GetCount(); ++i)
        {
            LControl* child = children.GetAt(i, 0).Get();
            if (children.Find(child->GetName()) != child)
                problems << Text(control->GetName()) << ": " << Text(child->GetName())
                         << " not found by name\n";
        }
        if (control->GetInternalRefCount() < children.GetCount())
            problems << Text(control->GetName()) << ": " << control->GetInternalRefCount()
                     << " internal references for " << children.GetCount() << " children\n";
    }
    return problems.str();
}

// Receives the menus' choices: the owner of a menu bar.
class MenuOwner : public LControl
{
public:
    MenuOwner(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
};

Spec MenuPopup(const char* name)
{
    Spec row = Make("Framework.MenuItem", "templateItem", At(0, 0, 120, 16),
                    {Make("Framework.Button", "checkBox", At(0, 0, 12, 16), {}, NumberedLooks(14)),
                     Make("Framework.Label", "hotKeyLabel", At(80, 0, 36, 16), {}, NumberedLooks(1, true))},
                    NumberedLooks(14, true));
    Spec popup = Make("Framework.PopupMenu", name, At(0, 0, 120, 80), {row}, NumberedLooks(1));
    popup.layout = [](LLayoutDescriptor& l)
    {
        Place(l, 0, 0, 120, 80);
        l.m_yPositionRel = 1.0f;
        l.m_clipToParent = false;
        l.m_zOrder = 999;
    };
    return popup;
}

class ControlTreeAllocationTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        services.Register("Test.MenuOwner", &CreateControlOfClass<MenuOwner>);
        // The bar clones its titles through the factory.
        services.SetControlFactory(LControlFactory::Create(u"Tidewell"));
        services.SetString("Test.MenuOwner|mainMenu", u"MENU_LABEL.00", u"File");
        services.SetString("Test.MenuOwner|mainMenu", u"MENU_LABEL.01", u"Options");
        services.SetString("Test.MenuOwner|mainMenu", u"CONTEXT_MENU0.00.NID_A", u"Open");
        services.SetString("Test.MenuOwner|mainMenu", u"CONTEXT_MENU1.00.NID_C", u"Allow");
    }
    void TearDown() override
    {
        bar = nullptr;
        ControlsFixture::TearDown();
        services.SetControlFactory(nullptr);
    }

    // A fresh window: nothing of an earlier run is left.
    void FreshWindow()
    {
        bar = nullptr;
        top = nullptr;
        window = std::make_unique<Window>(services);
        services.topLevel.clear();
    }
    std::vector<Spec> Screen() const
    {
        Spec title = Make("Framework.ComboMenu", "templateMenu", At(0, 0, 40, 18), {MenuPopup("popupMenu")},
                          NumberedLooks(4, true));
        return {Make("Test.MenuOwner", "owner", At(0, 0, 640, 480),
                     {Make("Framework.MainMenu", "mainMenu", At(0, 0, 640, 18), {title}, NumberedLooks(1)),
                      Make("Framework.Button", "button", At(10, 100, 60, 20), {}, NumberedLooks(14, true))},
                     NumberedLooks(1))};
    }
    void MakeBar()
    {
        FreshWindow();
        Create(Screen());
        bar = RCPtr<LMainMenu>(FindAs<LMainMenu>("owner/mainMenu"));
        ASSERT_TRUE(bar);
    }
    std::string Titles() const
    {
        std::string out;
        for (int32_t i = 0; i < bar->GetMenuCount(); ++i)
        {
            const RCPtr<LComboMenu> title = bar->GetMenu(i);
            const RCPtr<LMenuDescriptor> shown = title->GetMenuDescriptor();
            out += Text(title->GetName()) + ":" + Text(title->GetText()) + ":";
            for (int32_t item = 0; shown && item < shown->GetItemCount(); ++item)
                out += Text(shown->GetItem(item)->label) + ",";
            if (const RCPtr<LPopupMenu> popup = title->GetPopupMenu())
                out += std::to_string(popup->GetItemCount());
            out += " ";
        }
        return out;
    }
    // The checks after every run: the tree's links hold.
    void ExpectSound(const SweepRun& run)
    {
        if (!top)
            return;
        EXPECT_EQ(CheckInvariants(top.Get()), "") << "run " << run.n;
        EXPECT_EQ(CheckLinks(top.Get()), "") << "run " << run.n;
    }

    RCPtr<LMainMenu> bar;
};

// A child made from a descriptor (with children of its own) under a control: a creation that fails
// anywhere leaves the parent without it and frees every control it had made.
TEST_F(ControlTreeAllocationTest, AChildWhoseCreationFailsLeavesNothingBehind)
{
    RCPtr<LControlDescriptor> descriptor;
    int32_t live = 0;
    std::string before;
    RCPtr<LControl> created;
    const int64_t failures = SweepAllocations(
        [&]
        {
            created = nullptr;
            FreshWindow();
            Create({Make("Framework.Panel", "a", At(0, 0, 300, 300), {}, NumberedLooks(1))});
            descriptor =
                Build(Make("Framework.Panel", "box", At(10, 10, 200, 200),
                           {Make("Framework.Button", "one", At(0, 0, 50, 20), {}, NumberedLooks(14, true)),
                            Make("Framework.Label", "two", At(0, 30, 50, 20), {}, NumberedLooks(1, true)),
                            MenuPopup("menu")},
                           NumberedLooks(1)));
            live = LControl::GetLiveCount();
            before = Shape(top.Get());
        },
        [&] { created = services.CreateControl(descriptor, Find("a")); },
        [&](const SweepRun& run)
        {
            ExpectSound(run);
            if (run.threw || !created)
            {
                EXPECT_EQ(Shape(top.Get()), before) << "run " << run.n << ": " << run.what;
                EXPECT_EQ(LControl::GetLiveCount(), live) << "run " << run.n << ": controls left alive";
            }
            else if (!run.failed)
            {
                EXPECT_TRUE(Find("a/box/two") && Find("a/box/menu")) << "run " << run.n;
            }
        });
    EXPECT_GT(failures * OutOfMemoryTest::SweepStep(), 100) << "the creation allocates";
}

// A control moved to another parent: a move that fails leaves it in one of the two lists, linked
// both ways, and before the control has left its old list nothing has changed.
TEST_F(ControlTreeAllocationTest, AMoveThatFailsLeavesTheControlLinked)
{
    RCPtr<LControl> moved;
    const int64_t failures = SweepAllocations(
        [&]
        {
            moved = nullptr;
            FreshWindow();
            Create({Make("Framework.Panel", "a", At(0, 0, 300, 300),
                         {Make("Framework.Button", "x", At(0, 0, 50, 20), {}, NumberedLooks(14, true))},
                         NumberedLooks(1)),
                    Make("Framework.Panel", "b", At(300, 0, 300, 300), {}, NumberedLooks(1))});
            moved = RCPtr<LControl>(Find("a/x"));
        },
        [&] { moved->SetParent(RCPtr<LControl>(Find("b"))); },
        [&](const SweepRun& run)
        {
            ExpectSound(run);
            const bool inA = Find("a/x") == moved.Get();
            const bool inB = Find("b/x") == moved.Get();
            EXPECT_NE(inA, inB) << "run " << run.n;
            EXPECT_EQ(moved->GetParent().Get(), inA ? Find("a") : Find("b")) << "run " << run.n;
            if (!run.failed)
            {
                EXPECT_TRUE(inB);
            }
        });
    moved = nullptr;
    EXPECT_GT(failures, 0);
}

// A focused control whose move is refused, because the new parent holds a child of its name or
// because its place there cannot be reserved for lack of memory: nothing changes, the focus
// included (the window keeps a focused control).
TEST_F(ControlTreeAllocationTest, ARefusedMoveKeepsTheFocus)
{
    struct Case
    {
        const char* name;
        bool nameTaken;
        int64_t failingAllocation;
    };
    const Case cases[] = {
        {"the name is taken", true, 0},
        {"the place cannot be reserved", false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshWindow();
        std::vector<Spec> inB;
        if (c.nameTaken)
            inB.push_back(Make("Framework.Button", "x", At(0, 0, 50, 20), {}, NumberedLooks(14, true)));
        Create({Make("Framework.Panel", "a", At(0, 0, 300, 300),
                     {Make("Framework.Button", "x", At(0, 0, 50, 20), {}, NumberedLooks(14, true))},
                     NumberedLooks(1)),
                Make("Framework.Panel", "b", At(300, 0, 300, 300), std::move(inB), NumberedLooks(1))});
        const RCPtr<LControl> moved(Find("a/x"));
        ASSERT_GE(moved->SetFocus(true), 0);
        ASSERT_EQ(window->root->GetFocusControl().Get(), moved.Get());
        const std::string before = Shape(top.Get());
        const RCPtr<LControl> target(Find("b"));

        VXRESULT result = S_OK;
        bool threw = false;
        if (c.failingAllocation)
            OutOfMemoryTest::FailingAllocation::FailAt(c.failingAllocation, false);
        try
        {
            result = moved->SetParent(target);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        const bool failed = OutOfMemoryTest::FailingAllocation::HasFailed();
        OutOfMemoryTest::FailingAllocation::Stop();

        EXPECT_TRUE(threw || FAILED(result)) << "the move is refused";
        EXPECT_EQ(failed, c.failingAllocation != 0);
        EXPECT_EQ(moved->GetParent().Get(), Find("a"));
        EXPECT_EQ(Shape(top.Get()), before);
        EXPECT_EQ(window->root->GetFocusControl().Get(), moved.Get());
        EXPECT_TRUE(moved->HasFocus());
        EXPECT_TRUE(Find("a")->ContainsFocus());
        EXPECT_EQ(CheckInvariants(top.Get()), "");
        EXPECT_EQ(CheckLinks(top.Get()), "");
    }
}

// The menu bar's insertion, which clones a title and shifts the titles after the new place: one
// that fails leaves the bar as it was (the titles, their texts and menus), with no control left of
// the failed title.
TEST_F(ControlTreeAllocationTest, ATitleInsertedShortOfMemoryLeavesTheBarAsItWas)
{
    RCPtr<LMenuDescriptor> edit = LMenuDescriptor::Create();
    edit->AddItem(0, u"Cut", u"NID_CUT", true, false);
    std::string before;
    int32_t live = 0;
    int32_t result = 0;
    const int64_t failures = SweepAllocations(
        [&]
        {
            MakeBar();
            before = Titles();
            live = LControl::GetLiveCount();
            result = 0;
        },
        [&] { result = bar->InsertMenuBefore(u"File", u"Edit", u"Edit", edit); },
        [&](const SweepRun& run)
        {
            ExpectSound(run);
            if (run.threw || result < 0)
            {
                EXPECT_EQ(Titles(), before) << "run " << run.n << ": " << run.what;
                EXPECT_EQ(LControl::GetLiveCount(), live) << "run " << run.n << ": controls left alive";
            }
            else if (!run.failed)
            {
                EXPECT_EQ(Titles(), "Edit:Edit:Cut,1 File:File:Open,1 Options:Options:Allow,1 ");
            }
        });
    EXPECT_EQ(before, "File:File:Open,1 Options:Options:Allow,1 ");
    EXPECT_GT(failures * OutOfMemoryTest::SweepStep(), 100);
}

// The screen with its bar made while memory runs out at some allocation (the bar builds its titles
// from its string table as it is made), once for a single failure and once for memory that stays
// short from there on: the screen is made whole or not at all, what exists is linked soundly, and
// what was made is let go. After a single failure nothing is left alive; while memory stays short a
// registration that cannot be undone may keep its controls (never freed, but nothing points into
// freed memory: the sanitizers check that).
TEST_F(ControlTreeAllocationTest, AScreenMadeShortOfMemoryIsWholeOrAbsent)
{
    const std::vector<Spec> screen = Screen();
    for (const bool persistent : {false, true})
    {
        SCOPED_TRACE(persistent ? "memory stays short" : "one allocation fails");
        std::optional<OutOfMemoryTest::LeaksAllowed> leaks;
        if (persistent)
            leaks.emplace();
        VXRESULT created = S_OK;
        int32_t live = LControl::GetLiveCount();
        const int64_t failures = SweepAllocations(
            [&]
            {
                FreshWindow();
                Spec spec = Make("Framework.Panel", "top", At(0, 0, 640, 480), screen, NumberedLooks(1));
                services.topLevel.push_back(Build(spec));
                created = S_OK;
                live = LControl::GetLiveCount();
            },
            [&] { created = window->root->CreateRootControl(u"top"); },
            [&](const SweepRun& run)
            {
                top = window->root->GetRootControl();
                ExpectSound(run);
                if (top && SUCCEEDED(created) && !run.threw)
                {
                    bar = RCPtr<LMainMenu>(FindAs<LMainMenu>("owner/mainMenu"));
                    if (!run.failed)
                    {
                        EXPECT_EQ(Titles(), "File:File:Open,1 Options:Options:Allow,1 ");
                    }
                }
                else
                {
                    EXPECT_FALSE(top) << "run " << run.n << ": a root control after a failure";
                }
                FreshWindow();
                if (!persistent)
                {
                    EXPECT_EQ(LControl::GetLiveCount(), live) << "run " << run.n << ": controls left alive";
                }
            },
            persistent);
        EXPECT_GT(failures * OutOfMemoryTest::SweepStep(), 100);
    }
    // What memory that stayed short kept alive is not counted against the fixture.
    liveBefore = LControl::GetLiveCount();
}

} // namespace
