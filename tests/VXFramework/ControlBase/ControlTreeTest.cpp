// The control object: its child list, orders, counts, value, conditions, focus and removals.
#include "ControlTestSupport.h"

#include "VXFramework/ControlBase/Control/ValueParam.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Notification/NotificationClient.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>

namespace
{

using namespace ControlTest;

// Records the ids of the notifications it receives, and runs an action on each.
class Listener : public LNotificationClient
{
public:
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        // Each entry reads "<nid>@<sender name>", e.g. "NID_VALUE_CHANGE@knob". The action runs
        // after the entry is recorded and may change the tree while the notification is still
        // being delivered.
        received.push_back(Utf8(String(notification->nid)) + "@" +
                           Utf8(dynamic_cast<const LControl*>(sender.Get())->GetName()));
        if (action)
            action();
        return 0;
    }
    std::vector<std::string> received;
    std::function<void()> action;
};

class ControlTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with a 640x480 top control, set up like any other control, as the
        // window's root control.
        top = RCPtr<LControl>(new TestControl(nullptr, u"top"));
        Prepare(top, 0, 0, 640, 480);
        window.root->SetRootControl(top);
    }
    // Drops the fixture's hold on top before the window and services members are destroyed.
    void TearDown() override { top = nullptr; }

    // A control with a full-size look and a layout placing it.
    RCPtr<LControl> Add(const RCPtr<LControl>& parent, const char* name, double x, double y, double w,
                        double h)
    {
        RCPtr<LControl> control(new TestControl(parent, String(name)));
        Prepare(control, x, y, w, h);
        return control;
    }
    void Prepare(const RCPtr<LControl>& control, double x, double y, double w, double h)
    {
        RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
        Place(*layout, x, y, w, h);
        control->SetLayout(layout);
        // A single grey solid look selected as look 0, made focusable, then laid out so that the
        // control has a rect.
        control->AddLook(LLook::Create(MakeLook("plain", SolidPart("plain", 0xFF808080u)), false));
        control->SetLook(0);
        control->SetNotFocusable(false);
        control->UpdateLayout();
    }

    // services is declared before window, so it is built first and destroyed last; Window keeps a
    // reference to it.
    TestServices services;
    Window window{services};
    RCPtr<LControl> top;
};

TEST_F(ControlTreeTest, NamesAreUniqueAmongSiblings)
{
    RCPtr<LControl> first = Add(top, "same", 0, 0, 10, 10);
    RCPtr<LControl> second(new TestControl(top, u"same"));
    EXPECT_EQ(first->GetParent().Get(), top.Get());
    EXPECT_FALSE(second->GetParent());
    EXPECT_EQ(top->FindChild(u"same").Get(), first.Get());
    EXPECT_EQ(top->GetChildren().Add(second), E_FAIL);
    EXPECT_EQ(top->GetChildren().Add(nullptr), E_INVALIDARG);
    EXPECT_FALSE(top->FindChild(u""));
    RCPtr<LControl> unnamed = Add(top, "", 0, 0, 1, 1);
    EXPECT_EQ(top->FindChild(u"").Get(), unnamed.Get());
    EXPECT_EQ(top->GetChildren().RenameChild(unnamed.Get(), u"same"), E_FAIL);
    EXPECT_EQ(top->GetChildren().RenameChild(unnamed.Get(), u"renamed"), S_OK);
    EXPECT_EQ(top->FindChild(u"renamed").Get(), unnamed.Get());
    EXPECT_FALSE(top->FindChild(u""));
}

// A control may not become its own parent or a child of one of its descendants: the tree would
// become a cycle. A refusal leaves the control where it was.
TEST_F(ControlTreeTest, SetParentRefusesTheControlItselfAndItsDescendants)
{
    // A nested chain a > b > c, so a's candidate parents are itself and both of its descendants.
    RCPtr<LControl> a = Add(top, "a", 0, 0, 100, 100);
    RCPtr<LControl> b = Add(a, "b", 0, 0, 50, 50);
    RCPtr<LControl> c = Add(b, "c", 0, 0, 10, 10);
    for (const RCPtr<LControl>& parent : {a, b, c})
    {
        EXPECT_EQ(a->SetParent(parent), E_INVALIDARG) << Utf8(parent->GetName());
        EXPECT_EQ(a->GetParent().Get(), top.Get());
        EXPECT_EQ(top->FindChild(u"a").Get(), a.Get());
    }
    EXPECT_EQ(b->SetParent(c), E_INVALIDARG);
    EXPECT_EQ(b->GetParent().Get(), a.Get());
    // The refused moves leave c under the window's root.
    EXPECT_EQ(c->GetRootWindow().Get(), window.root.Get());
    EXPECT_EQ(CheckInvariants(top.Get()), "");
    // Moving a subtree elsewhere is still fine.
    EXPECT_EQ(c->SetParent(top), S_OK);
    // With c moved directly under top, b is no longer c's ancestor, so the move refused above now
    // succeeds.
    EXPECT_EQ(b->SetParent(c), S_OK);
    EXPECT_EQ(b->GetParent().Get(), c.Get());
    EXPECT_EQ(CheckInvariants(top.Get()), "");
}

// A move gives up the focus before it leaves the old parent, and what runs on the focus's loss may
// take the place reserved in the new one. A child of the same name made there refuses the move,
// and the control stays where it was, focus included; a child that takes the last free room only
// makes the new parent grow again.
TEST_F(ControlTreeTest, MoveAskedAgainAfterTheFocusIsGivenUp)
{
    struct Case
    {
        const char* name;
        bool sameName; // the handler makes a child named as the moving one; else a child "other"
        int siblings;  // children the new parent holds before the move
    };
    // Two cases where the handler takes the moving control's name, one with an empty new parent
    // and one with three siblings already in it.
    std::vector<Case> cases{{"a child of the name", true, 0}, {"a child of the name", true, 3}};
    // Among these counts one leaves a single free place after the reservation.
    for (int siblings = 0; siblings <= 8; ++siblings)
        cases.push_back({"a child in the last free room", false, siblings});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.siblings) + " siblings");
        // Fresh from and to controls for each case; both are detached at the end so the next case
        // can use the same names under top.
        RCPtr<LControl> from = Add(top, "from", 0, 0, 100, 100);
        RCPtr<LControl> to = Add(top, "to", 200, 0, 100, 100);
        for (int i = 0; i < c.siblings; ++i)
            Add(to, ("sibling" + std::to_string(i)).c_str(), 0, 0, 5, 5);
        RCPtr<LControl> a = Add(from, "a", 0, 0, 50, 50);
        ASSERT_TRUE(SUCCEEDED(a->SetFocus(true)));
        ASSERT_TRUE(a->HasFocus());
        RCPtr<Listener> listener(new Listener());
        // The action fires at the first notification that finds a without focus, which is the
        // focus release inside the move. It then adds the competing child to to, and taker stops a
        // second addition.
        listener->Register(a.Get(), u"NID_HAS_FOCUS_CONDITION_CHANGE");
        RCPtr<LControl> taker;
        listener->action = [&]
        {
            if (!a->HasFocus() && !taker)
                taker = Add(to, c.sameName ? "a" : "other", 0, 0, 5, 5);
        };
        const VXRESULT moved = a->SetParent(to);
        // Unregisters right after the move so later focus changes in this case run no action.
        listener->UnregisterAll();
        ASSERT_TRUE(taker) << "the focus's loss ran nothing";
        if (c.sameName)
        {
            // The same-name child makes the move fail after the focus was given up; a must be back
            // in from, with the focus and the root window's focus control restored to it.
            EXPECT_EQ(moved, E_FAIL);
            EXPECT_EQ(a->GetParent().Get(), from.Get());
            EXPECT_EQ(from->FindChild(u"a").Get(), a.Get());
            EXPECT_EQ(to->FindChild(u"a").Get(), taker.Get());
            EXPECT_TRUE(a->HasFocus());
            EXPECT_EQ(window.root->GetFocusControl().Get(), a.Get());
        }
        else
        {
            // Otherwise the move completes, and to holds the siblings, the taker and a: siblings +
            // 2 children.
            EXPECT_EQ(moved, S_OK);
            EXPECT_EQ(a->GetParent().Get(), to.Get());
            EXPECT_EQ(to->FindChild(u"a").Get(), a.Get());
            EXPECT_FALSE(from->FindChild(u"a"));
            EXPECT_EQ(to->GetChildren().GetCount(), c.siblings + 2);
        }
        EXPECT_EQ(a->GetRootWindow().Get(), window.root.Get());
        EXPECT_EQ(CheckInvariants(top.Get()), "");
        // Detaching both frees the names "from" and "to" for the next case.
        from->SetParent(nullptr);
        to->SetParent(nullptr);
    }
}

TEST_F(ControlTreeTest, GetAtRefusesBadIndicesAndOrders)
{
    // With one child, index 1 and index -1 are out of range, order 3 is not an order, and index 5
    // is out of range. Each call must throw a runtime_error whose message starts with "Runtime
    // Error : " and names the GetAt that threw.
    Add(top, "a", 0, 0, 10, 10);
    const struct
    {
        int32_t index;
        int32_t order;
    } bad[] = {{1, 0}, {-1, 1}, {0, 3}, {5, 2}};
    for (const auto& b : bad)
    {
        try
        {
            top->GetChildren().GetAt(b.index, b.order);
            ADD_FAILURE() << "no error for " << b.index << "/" << b.order;
        }
        catch (const std::runtime_error& e)
        {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Runtime Error : ", 0), 0u) << text;
            EXPECT_NE(text.find(" : VX::LControl::ChildControlList::GetAt : "), std::string::npos) << text;
        }
    }
}

TEST_F(ControlTreeTest, PaintOrderPutsClippedFirstThenFewerDockedAxesThenZ)
{
    struct Child
    {
        const char* name;
        bool clip;
        bool xDocked;
        bool yDocked;
        int32_t z;
    };
    // These children make the groups visible: clipped children come first, and among them none,
    // one, then two docked axes. Within a group z rises, and equal z keeps creation order ("low"
    // before "first", both z 1). Unclipped "floating" comes last.
    const Child children[] = {
        {"floating", false, false, false, 0}, {"both", true, true, true, 0},
        {"high", true, false, false, 5},      {"one", true, true, false, 0},
        {"low", true, false, false, 1},       {"first", true, false, false, 1},
    };
    for (const Child& c : children)
    {
        RCPtr<LControl> control = Add(top, c.name, 0, 0, 10, 10);
        control->GetLayout()->m_xIsDocked = c.xDocked;
        control->GetLayout()->m_yIsDocked = c.yDocked;
        control->GetLayout()->m_zOrder = c.z;
        control->SetClipToParent(c.clip);
    }
    const auto order = [this]
    {
        std::string names;
        for (int32_t i = 0; i < top->GetChildren().GetCount(); ++i)
            names += Utf8(top->GetChildren().GetAt(i, LControl::ChildControlList::Paint)->GetName()) + " ";
        return names;
    };
    EXPECT_EQ(order(), "low first high one both floating ");
    // Unclipping high moves it into the unclipped group at the end, after floating, and top then
    // counts two unclipped descendants.
    top->FindChild(u"high")->SetClipToParent(false);
    EXPECT_EQ(order(), "low first one both floating high ");
    EXPECT_EQ(top->GetUnclippedDescendantCount(), 2);
    EXPECT_EQ(CheckInvariants(top.Get()), "");
}

TEST_F(ControlTreeTest, UnclippedCountsSurviveRandomMoves)
{
    std::vector<RCPtr<LControl>> controls{top};
    // The fixed seed makes the 40-control random tree and the 300 random steps the same on every
    // run.
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i)
    {
        RCPtr<LControl> parent = controls[random() % controls.size()];
        controls.push_back(Add(parent, ("c" + std::to_string(i)).c_str(), 0, 0, 10, 10));
    }
    for (int step = 0; step < 300; ++step)
    {
        // Index 0 is top, so top is never changed or moved.
        RCPtr<LControl> control = controls[1 + random() % (controls.size() - 1)];
        switch (random() % 3)
        {
        case 0:
            control->SetClipToParent(random() % 2 == 0);
            break;
        case 1:
        {
            RCPtr<LControl> parent = controls[random() % controls.size()];
            // A move is skipped when the control is on the new parent's ancestor chain, which
            // includes the parent itself; that refusal has its own test above.
            bool cycle = false;
            for (LControl* a = parent.Get(); a; a = a->GetParent().Get())
                cycle |= a == control.Get();
            if (!cycle)
                control->SetParent(parent);
            break;
        }
        default:
            control->SetVisible(random() % 2 == 0);
            break;
        }
        // Every invariant is checked after each step, so a failure points to the first step that
        // broke one.
        ASSERT_EQ(CheckInvariants(top.Get()), "") << "after step " << step;
    }
}

TEST_F(ControlTreeTest, ValueIsClampedAndNaNIsTakenAsZero)
{
    RCPtr<LControl> knob = Add(top, "knob", 0, 0, 10, 10);
    RCPtr<Listener> listener(new Listener());
    listener->Register(knob.Get(), u"NID_VALUE_CHANGE");
    const struct
    {
        double in;
        double stored;
        size_t notified;
    } steps[] = {{0.25, 0.25, 1}, {std::nan(""), 0.0, 2}, {std::nan(""), 0.0, 2},
                 {2.0, 1.0, 3},   {-1.0, 0.0, 4},         {-5.0, 0.0, 4}};
    for (const auto& s : steps)
    {
        knob->SetValue(s.in);
        EXPECT_EQ(knob->GetValue(), s.stored);
        EXPECT_EQ(listener->received.size(), s.notified);
    }
    listener->UnregisterAll();
}

TEST_F(ControlTreeTest, ValueRangeScales)
{
    RCPtr<LControl> knob = Add(top, "knob", 0, 0, 10, 10);
    // Over 0..100 a third argument of 2 or 1 is refused.
    EXPECT_EQ(knob->SetValueRange(0, 100, 2), E_INVALIDARG);
    EXPECT_EQ(knob->SetValueRange(0, 100, 1), E_INVALIDARG);
    EXPECT_EQ(knob->SetValueRange(20, 20000, 1), S_OK);
    knob->SetValue(0.5);
    // A third argument of 1 over 20..20000 takes 0.5 to the geometric mean: sqrt(20 × 20000) =
    // sqrt(400000) ≈ 632.456.
    EXPECT_NEAR(knob->GetValueScaled(), 632.456, 0.001);
    EXPECT_EQ(knob->SetValueRange(10, 0, 0), S_OK);
    // With 0 the scaling is linear, even with the minimum above the maximum: 10 + 0.5 × (0 − 10) =
    // 5.
    EXPECT_DOUBLE_EQ(knob->GetValueScaled(), 5.0);
}

TEST_F(ControlTreeTest, AListenerMayReleaseTheControlWhileItIsTold)
{
    RCPtr<LControl> knob = Add(top, "knob", 0, 0, 10, 10);
    RCPtr<Listener> listener(new Listener());
    listener->Register(knob.Get(), u"NID_VALUE_CHANGE");
    LControl* raw = knob.Get();
    // Inside SetValue's own notification the action detaches the control and drops the test's
    // reference. The call goes through raw because knob is nulled during it.
    listener->action = [&]
    {
        knob->SetParent(nullptr);
        knob = nullptr;
    };
    raw->SetValue(0.5);
    EXPECT_FALSE(knob);
    EXPECT_FALSE(top->FindChild(u"knob"));
    listener->action = nullptr;
    listener->UnregisterAll();
}

TEST_F(ControlTreeTest, ConditionNotificationsInTheirOrder)
{
    RCPtr<LControl> parent = Add(top, "parent", 0, 0, 100, 100);
    RCPtr<LControl> child = Add(parent, "child", 0, 0, 10, 10);
    // Conditions are brought up to date before listening, so each later step sees only its own
    // changes.
    parent->UpdateConditions();
    child->UpdateConditions();
    RCPtr<Listener> listener(new Listener());
    for (const char16_t* nid :
         {u"NID_CONDITION_CHANGE", u"NID_HOVER_CONDITION_CHANGE", u"NID_ENABLED_CONDITION_CHANGE"})
    {
        listener->Register(parent.Get(), nid);
        listener->Register(child.Get(), nid);
    }
    // Highlighting sends the general condition change and the hover change, in that order.
    child->SetHighlighted(true);
    EXPECT_EQ(listener->received,
              (std::vector<std::string>{"NID_CONDITION_CHANGE@child", "NID_HOVER_CONDITION_CHANGE@child"}));
    listener->received.clear();
    child->SetHover(true); // highlighted already counts as hover
    EXPECT_EQ(listener->received, (std::vector<std::string>{"NID_CONDITION_CHANGE@child"}));
    listener->received.clear();
    child->UpdateConditions();
    EXPECT_TRUE(listener->received.empty());
    // Disabling the parent notifies the parent first and then its child. The child's record shows
    // enabled in its old conditions and not in its new ones.
    parent->SetEnabled(false);
    EXPECT_EQ(listener->received,
              (std::vector<std::string>{"NID_CONDITION_CHANGE@parent", "NID_ENABLED_CONDITION_CHANGE@parent",
                                        "NID_CONDITION_CHANGE@child", "NID_ENABLED_CONDITION_CHANGE@child"}));
    EXPECT_EQ(child->GetConditions()->oldConditions & ConditionEnabled, ConditionEnabled);
    EXPECT_EQ(child->GetConditions()->newConditions & ConditionEnabled, 0);
    listener->UnregisterAll();
}

TEST_F(ControlTreeTest, FocusLeavesAControlThatShrinksToNothing)
{
    RCPtr<LControl> a = Add(top, "a", 0, 0, 50, 20);
    RCPtr<LControl> b = Add(top, "b", 0, 30, 50, 20);
    ASSERT_TRUE(SUCCEEDED(a->SetFocus(true)));
    ASSERT_TRUE(a->HasFocus());
    // Shrinking a to zero width passes the focus to b, and the root window's focus control
    // follows; hiding b then takes the focus from b as well.
    a->GetLayout()->m_xSizeAbs = 0;
    a->UpdateLayout();
    ASSERT_EQ(a->GetRect().width, 0);
    EXPECT_FALSE(a->HasFocus());
    EXPECT_TRUE(b->HasFocus());
    EXPECT_EQ(window.root->GetFocusControl().Get(), b.Get());
    b->SetVisible(false);
    EXPECT_FALSE(b->HasFocus());
    EXPECT_EQ(CheckInvariants(top.Get()), "");
}

// The first and last focusable child in tab order: a hidden end child is no tab stop, so the walk
// never comes back to it and must end after one round.
TEST_F(ControlTreeTest, FocusLookupsEndAfterOneRoundOfTheTabOrder)
{
    struct Case
    {
        const char* hidden;
        const char* focusable; // nullptr: no child takes the focus
    } cases[] = {
        {"a", nullptr}, {"c", nullptr}, {"a", "c"}, {"c", "b"}, {"b", nullptr},
    };
    int32_t round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("hidden ") + c.hidden + ", focusable " +
                     (c.focusable ? c.focusable : "none"));
        // Each case gets its own box, with a unique name, because sibling names must differ.
        RCPtr<LControl> box = Add(top, ("box" + std::to_string(round++)).c_str(), 0, 0, 300, 300);
        std::map<std::string, RCPtr<LControl>> children;
        const char* names[] = {"a", "b", "c"};
        for (int32_t i = 0; i < 3; ++i)
        {
            RCPtr<LControl> child(new TestControl(box, String(names[i])));
            RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
            Place(*layout, 10, 10 + 40 * i, 100, 30);
            layout->m_tabStop = i;
            child->SetLayout(layout);
            // Only the child named by focusable can take the focus; with focusable null, none can.
            child->SetNotFocusable(!c.focusable || names[i] != std::string(c.focusable));
            child->UpdateLayout();
            children[names[i]] = child;
        }
        children[c.hidden]->SetVisible(false);
        const LControl* expected = c.focusable ? children[c.focusable].Get() : nullptr;
        EXPECT_EQ(box->GetFirstFocusableChild().Get(), expected);
        EXPECT_EQ(box->GetLastTabStopChild().Get(), expected);
    }
}

TEST_F(ControlTreeTest, MinimumSizeIsMeasuredWithoutMovingAnything)
{
    RCPtr<LControl> a = Add(top, "a", 10, 10, 50, 20);
    RCPtr<LControl> b = Add(top, "b", 10, 40, 50, 20);
    a->GetLayout()->m_xMinSizeAbs = 30;
    a->GetLayout()->m_yMinSizeAbs = 12;
    ASSERT_TRUE(SUCCEEDED(a->SetFocus(true)));
    // Painting once leaves nothing dirty, so any dirty area found afterwards comes from the
    // measuring.
    window.PaintDirty();
    PointT<double> minimum;
    a->GetMinimumSize(minimum);
    EXPECT_EQ(minimum, PointT<double>(30, 12));
    EXPECT_EQ(RectText(a->GetRect()), "(10, 10, 50, 20)");
    EXPECT_TRUE(a->HasFocus());
    RectRegion dirty;
    window.root->TakeDirtyRegion(dirty);
    EXPECT_TRUE(dirty.IsEmpty());
}

// The minimum a control reports is the size its rules force, the maximum winning over the minimum
// as it does in the layout itself.
TEST_F(ControlTreeTest, MinimumSizeGivesWayToTheMaximumAsTheLayoutDoes)
{
    const struct
    {
        double minimum;
        double maximum;
        double expected;
    } cases[] = {{30, 0, 30}, {50, 40, 40}, {50, 60, 50}, {0, 40, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.minimum) + " / " + std::to_string(c.maximum));
        RCPtr<LControl> a = Add(top, "a", 10, 10, 20, 20);
        LLayoutDescriptor& layout = *a->GetLayout();
        layout.m_xMinSizeAbs = layout.m_yMinSizeAbs = c.minimum;
        layout.m_xMaxSizeAbs = layout.m_yMaxSizeAbs = c.maximum;
        a->UpdateLayout();
        PointT<double> minimum;
        a->GetMinimumSize(minimum);
        EXPECT_EQ(minimum, PointT<double>(c.expected, c.expected));
        // What the layout makes of a size rule of 0 on each axis.
        layout.m_xSizeAbs = layout.m_ySizeAbs = 0;
        a->UpdateLayout();
        // The rect laid out for a size of 0 must equal the minimum reported above, on both axes.
        EXPECT_EQ(a->GetRect().width, c.expected);
        EXPECT_EQ(a->GetRect().height, c.expected);
        // Detaching a lets the next case use the name "a" again.
        a->SetParent(nullptr);
    }
}

// A child that asks its parent, while the parent scrolls, whether its move counts in the parent's
// content extent now.
class ScrollWitness : public TestControl
{
public:
    using TestControl::TestControl;
    void OnParentScroll(const PointT<double>& oldOffset, const PointT<double>& newOffset) override
    {
        // The answer is recorded while the parent is still scrolling, before the base handling
        // runs.
        answers.push_back(GetParent()->UpdateContentExtent(this));
        TestControl::OnParentScroll(oldOffset, newOffset);
    }
    std::vector<bool> answers;
};

TEST_F(ControlTreeTest, ContentMovedByScrollingDoesNotCountInTheExtentWhileTheScrollRuns)
{
    RCPtr<LControl> view = Add(top, "view", 0, 0, 200, 200);
    RCPtr<ScrollWitness> loose(new ScrollWitness(view, u"loose"));
    Prepare(loose, 10, 10, 50, 50);
    RCPtr<ScrollWitness> docked(new ScrollWitness(view, u"docked"));
    Prepare(docked, 0, 0, 20, 200);
    docked->GetLayout()->m_xIsDocked = true;
    docked->UpdateLayout();
    // Before any scroll, loose's position counts toward the extent; during the scroll to y 30 it
    // does not, and after the scroll it counts again.
    EXPECT_TRUE(view->UpdateContentExtent(loose.Get()));
    view->SetScrollOffset(PointT<double>(0, 30));
    EXPECT_EQ(loose->answers, std::vector<bool>{false});
    // A docked child keeps its place in the visible area: its move always counts.
    EXPECT_EQ(docked->answers, std::vector<bool>{true});
    EXPECT_TRUE(view->UpdateContentExtent(loose.Get()));
}

TEST_F(ControlTreeTest, ScheduledRemovalsShareOneIdleRequest)
{
    RCPtr<LControl> panel = Add(top, "panel", 0, 0, 100, 100);
    panel->Initialize();
    RCPtr<LControl> a = Add(panel, "a", 0, 0, 10, 10);
    RCPtr<LControl> b = Add(panel, "b", 0, 20, 10, 10);
    // Two scheduled removals share one idle request. Scheduling top, which is not panel's child,
    // is refused, and a scheduled child is hidden at once.
    ASSERT_EQ(panel->ScheduleChildRemoval(a), S_OK);
    ASSERT_EQ(panel->ScheduleChildRemoval(b), S_OK);
    EXPECT_EQ(panel->ScheduleChildRemoval(top), E_INVALIDARG);
    EXPECT_EQ(panel->GetIdleRequestCount(), 1);
    EXPECT_FALSE(a->IsVisible(0));
    panel->SetCreated();
    // The removals run only when the root window processes events after SetCreated, leaving no
    // children, no idle requests and no idle clients in the root window's pool.
    window.root->ProcessEvents(true);
    EXPECT_EQ(panel->GetChildren().GetCount(), 0);
    EXPECT_EQ(panel->GetIdleRequestCount(), 0);
    EXPECT_FALSE(window.root->FindClientPool(NIDTable::Intern(u"NID_IDLE")) &&
                 window.root->FindClientPool(NIDTable::Intern(u"NID_IDLE"))->GetCount() > 0);
}

TEST_F(ControlTreeTest, CloseDropsIdleRequestsCaptureAndFocus)
{
    RCPtr<LControl> a = Add(top, "a", 0, 0, 10, 10);
    a->Initialize();
    a->SetCreated();
    for (int i = 0; i < 3; ++i)
        a->AddIdleRequest();
    // Three idle requests from one control add one client to the root window's idle pool.
    ASSERT_EQ(window.root->FindClientPool(NIDTable::Intern(u"NID_IDLE"))->GetCount(), 1);
    ASSERT_TRUE(SUCCEEDED(a->SetFocus(true)));
    ASSERT_EQ(a->BeginCaptureFlag(), S_OK);
    // Close drops every idle request, the capture, the focus and the parent link.
    EXPECT_EQ(a->Close(), S_OK);
    EXPECT_EQ(a->GetIdleRequestCount(), 0);
    EXPECT_EQ(window.root->FindClientPool(NIDTable::Intern(u"NID_IDLE"))->GetCount(), 0);
    EXPECT_FALSE(window.root->GetCaptureControl());
    EXPECT_NE(window.root->GetFocusControl().Get(), a.Get());
    EXPECT_FALSE(a->GetParent());
}

TEST_F(ControlTreeTest, ChildrenBoundsInSixtyFourBits)
{
    RCPtr<LControl> panel = Add(top, "panel", 0, 0, 100, 100);
    RectT<int32_t> bounds;
    panel->GetChildrenBounds(bounds);
    // With no children, the bounds are (INT32_MAX, INT32_MAX, 1, 1).
    EXPECT_EQ(bounds, RectT<int32_t>(INT32_MAX, INT32_MAX, 1, 1));
    Add(panel, "a", 10, 10, 20, 20);
    Add(panel, "b", 50, 0, 10, 10);
    RCPtr<LControl> docked = Add(panel, "docked", -500, -500, 10, 10);
    docked->GetLayout()->m_xIsDocked = true;
    panel->GetChildrenBounds(bounds);
    // The docked child is left out. a (10, 10, 20, 20) and b (50, 0, 10, 10) span left 10, top 0,
    // right 60 and bottom 30, which is (10, 0, 50, 30).
    EXPECT_EQ(bounds, RectT<int32_t>(10, 0, 50, 30));
}

TEST_F(ControlTreeTest, ReleasingTheWindowFreesEveryControl)
{
    const int32_t before = LControl::GetLiveCount();
    RCPtr<LControl> panel = Add(top, "panel", 0, 0, 100, 100);
    for (int i = 0; i < 5; ++i)
        Add(panel, ("c" + std::to_string(i)).c_str(), 0, 0, 10, 10);
    // Panel and its five children make six new live controls, and the tree keeps them alive after
    // the test drops panel.
    EXPECT_EQ(LControl::GetLiveCount(), before + 6);
    panel = nullptr;
    EXPECT_EQ(LControl::GetLiveCount(), before + 6); // the tree holds them
    top = nullptr;
    window.root = nullptr;
    // Dropping top and the root window frees all six and top too, so the count ends one below its
    // start, which already included top.
    EXPECT_EQ(LControl::GetLiveCount(), before - 1);
}

} // namespace

namespace
{

using namespace ControlTest;

TEST(ControlFocusDepthTest, FocusQueriesOnADeepChainStayLinear)
{
    TestServices services;
    Window window(services);
    // An 80-level chain where each level holds a hidden leaf and a visible next, so the deepest
    // next is the only control that can end up with the focus.
    RCPtr<LControl> top(new TestControl(nullptr, u"top"));
    top->SetLayout(LLayoutDescriptor::Create());
    window.root->SetRootControl(top);
    RCPtr<LControl> level = top;
    for (int i = 0; i < 80; ++i)
    {
        // Two children per level: asking each twice per level would take 2^80 steps.
        RCPtr<LControl> leaf(new TestControl(level, u"leaf"));
        RCPtr<LControl> next(new TestControl(level, u"next"));
        for (const RCPtr<LControl>& c : {leaf, next})
        {
            RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
            Place(*layout, 0, 0, 100, 100);
            c->SetLayout(layout);
            c->SetNotFocusable(false);
            c->UpdateLayout();
        }
        leaf->SetVisible(false);
        level = next;
    }
    top->SetNotFocusable(false);
    EXPECT_TRUE(top->HasFocusableDescendant());
    // Focusing top must walk down the chain and finish, with the root window's focus then on the
    // deepest level.
    EXPECT_TRUE(SUCCEEDED(top->SetFocus(true)));
    EXPECT_EQ(window.root->GetFocusControl().Get(), level.Get());
    EXPECT_EQ(CheckInvariants(top.Get()), "");
    top = nullptr;
    level = nullptr;
}

} // namespace
