// The kit a control class is written with: handler levels the base dispatches (most derived first, an
// answer other than Handled::No ends the walk, nothing before creation completes, unregistering from
// every level, a second Initialize), the create-parameter reader and the typed child lookup with its one
// failure rule.
#include "ControlsFixture.h"

#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/ObjectBase/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using namespace ControlsTest;

// A button with a level of its own, declared the kit's way: no receive or unregister override.
class KitProbe : public LButton
{
public:
    KitProbe(const RCPtr<LControl>& parent, const String& name) : LButton(parent, name) {}

    // Runs the base first and returns its failure untouched, so a failed base adds no level, no
    // handler and no count. On success it creates this class's level and, when a sibling named
    // "sender" exists, registers one ping handler on that level and one on the control level.
    VXRESULT Initialize() override
    {
        const VXRESULT base = LButton::Initialize();
        if (FAILED(base))
            return base;
        // A second Initialize calls this again. The unregister test still gets a single "own" per
        // ping after two Initialize calls, so the new level takes the old one's place rather than
        // adding a second.
        LNotificationHandler<KitProbe>& level = CreateLevel(this);
        // The lookup goes through the parent's children. With no parent or no "sender", nothing is
        // registered, but initializeCount still rises.
        if (RCPtr<LControl> sender = GetParent() ? GetParent()->FindChild(u"sender") : nullptr)
        {
            level.AddHandler(&KitProbe::OnOwnLevel, sender.Get(), u"NID_TEST_PING");
            // The cast gives the KitProbe member the control level's handler type, so it can sit
            // on m_handler beside the base's own handlers.
            m_handler->AddHandler(
                static_cast<LNotificationHandler<LControl>::Handler>(&KitProbe::OnControlLevel), sender.Get(),
                u"NID_TEST_PING");
            // Heard by nobody: creation has not completed.
            sender->Distribute(LNotification::Create(u"NID_TEST_PING"));
        }
        ++initializeCount;
        return base;
    }
    // Records the call and returns ownResult. The base reads that answer to decide whether it goes
    // on to the control level.
    Handled OnOwnLevel(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
    {
        calls.push_back("own");
        // Removing the probe from its parent's children leaves the tree holding no reference to
        // it. The drop test still expects "control" to follow "own" in the same walk.
        if (dropSelf && GetParent())
            GetParent()->GetChildren().Remove(this);
        return ownResult;
    }
    Handled OnControlLevel(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
    {
        calls.push_back("control");
        return Handled::Yes;
    }
    // True once CreateLevel has run for this class, and false for a control that never made its
    // own level.
    bool HasOwnLevel() const { return static_cast<bool>(GetLevel<KitProbe>()); }

    // Handler names in call order, one entry per handler call. Tests clear it before each ping.
    std::vector<std::string> calls;
    // No by default, so the walk goes on to the control level unless a test changes it.
    Handled ownResult = Handled::No;
    // Counts only the Initialize calls that passed the base.
    int32_t initializeCount = 0;
    bool dropSelf = false;
};

// A control that cannot work without its child "part", a button.
class NeedsPart : public LControl
{
public:
    NeedsPart(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
    // RequirePart throws on a missing child or one of another class. The exception leaves
    // CreateControl carrying the context string given here, so m_part is set only on success.
    VXRESULT Initialize() override
    {
        const VXRESULT base = LControl::Initialize();
        if (FAILED(base))
            return base;
        m_part = RequirePart<LButton>(u"part", "Test::NeedsPart::Initialize");
        return S_OK;
    }
    // The same object FindPart<LButton>(u"part") returns afterwards.
    RCPtr<LButton> m_part;
};

class ControlKitTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        services.Register("Test.KitProbe", &CreateControlOfClass<KitProbe>);
        services.Register("Test.NeedsPart", &CreateControlOfClass<NeedsPart>);
    }
    // The walk tests depend on the probe's Initialize finding "sender" among its parent's
    // children. It does, with the label listed before the probe. Both raw pointers stay valid only
    // while top holds the tree.
    void CreateProbe()
    {
        Create({Make("Framework.Label", "sender", At(0, 0, 10, 10)),
                Make("Test.KitProbe", "probe", At(0, 20, 10, 10))});
        probe = FindAs<KitProbe>("probe");
        sender = Find("sender");
        ASSERT_TRUE(probe && sender);
    }
    // Sends a fresh ping from the sender, so every handler registered for that sender and id gets
    // a chance to run.
    void Ping() { sender->Distribute(LNotification::Create(u"NID_TEST_PING")); }

    KitProbe* probe = nullptr;
    LControl* sender = nullptr;
};

TEST_F(ControlKitTest, NothingArrivesBeforeCreationCompletes)
{
    CreateProbe();
    EXPECT_EQ(probe->initializeCount, 1);
    EXPECT_TRUE(probe->calls.empty()) << "the ping sent during Initialize";
}

TEST_F(ControlKitTest, TheBaseWalksTheLevelsMostDerivedFirst)
{
    CreateProbe();
    ASSERT_TRUE(probe->HasOwnLevel());
    // Each row pairs the probe's answer with the expected calls. No lets the walk reach the
    // control level, giving "own" then "control". Yes stops it after "own".
    const struct
    {
        Handled ownResult;
        std::vector<std::string> calls;
    } rows[] = {{Handled::No, {"own", "control"}},
                {Handled::Yes, {"own"}},
                // Any answer but No ends the walk, even one outside the names.
                {static_cast<Handled>(-7), {"own"}}};
    // One shared tree serves every row, so calls is cleared and ownResult set before each ping.
    for (const auto& row : rows)
    {
        probe->calls.clear();
        probe->ownResult = row.ownResult;
        Ping();
        EXPECT_EQ(probe->calls, row.calls) << static_cast<int32_t>(row.ownResult);
    }
}

TEST_F(ControlKitTest, UnregisteringClearsEveryLevelAndASecondInitializeReplacesTheLevel)
{
    CreateProbe();
    // This runs CreateLevel and both AddHandler calls a second time; initializeCount becomes 2.
    probe->Initialize();
    probe->calls.clear();
    Ping();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"own", "control"})) << "one entry per level";

    // One unregister with the interned id empties both levels: the next ping reaches neither
    // handler.
    probe->UnregisterNotification(sender, NIDTable::Intern(u"NID_TEST_PING"));
    probe->calls.clear();
    Ping();
    EXPECT_TRUE(probe->calls.empty());
}

TEST_F(ControlKitTest, ALabelHasOnlyTheControlLevel)
{
    CreateProbe();
    LLabel* label = FindAs<LLabel>("sender");
    ASSERT_TRUE(label);
    // A click reaches a label's listeners through the control level alone.
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(label, u"NID_LEFT_CLICK");
    RCPtr<LMouseButtonParam> param;
    LMouseButtonParam::Create(param, 1, 0, 0, 0, 0, 0, 0);
    // The click is handed straight to the label, without the root window's input path.
    label->OnLeftClick(param);
    EXPECT_EQ(listener->events, std::vector<std::string>{"sender:NID_LEFT_CLICK"});
}

// TearDown's live-count check also fails if the dropped probe was never destroyed.
TEST_F(ControlKitTest, AHandlerThatDropsTheLastReferenceFinishesSafely)
{
    CreateProbe();
    probe->dropSelf = true;
    Ping();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"own", "control"}));
    EXPECT_EQ(Find("probe"), nullptr);
}

// Present keys are read from their text, and absent ones give the fallback. " TRUE" wrapped in a
// tab, CR and LF reads true. "yes" reads false even with a true fallback. " -42" reads -42. "abc"
// reads 0, not the fallback 9.
TEST_F(ControlKitTest, CreateParametersReadTheSharedWay)
{
    Spec spec = Make("Test.Control", "params", At(0, 0, 10, 10));
    spec.params = {{u"FLAG_SPACED", u" TRUE\t\r\n"},
                   {u"FLAG_OTHER", u"yes"},
                   {u"INT", u" -42"},
                   {u"INT_BAD", u"abc"},
                   {u"NUMBER", u"2.5"},
                   {u"TEXT", u"some text"}};
    // The descriptor stays a local so the table params reads outlives every lookup below.
    const RCPtr<LControlDescriptor> descriptor = Build(spec);
    const LCreateParams params(descriptor.Get());
    EXPECT_TRUE(params.HasTable());
    EXPECT_TRUE(params.Flag(u"FLAG_SPACED"));
    EXPECT_FALSE(params.Flag(u"FLAG_OTHER", true)) << "present but not \"true\": false, not the fallback";
    EXPECT_TRUE(params.Flag(u"ABSENT", true));
    EXPECT_EQ(params.Integer(u"INT"), -42);
    EXPECT_EQ(params.Integer(u"INT_BAD", 9), 0) << "present: read like _wtoi";
    EXPECT_EQ(params.Integer(u"ABSENT", 9), 9);
    EXPECT_DOUBLE_EQ(params.Number(u"NUMBER"), 2.5);
    EXPECT_DOUBLE_EQ(params.Number(u"ABSENT", 1.5), 1.5);
    EXPECT_EQ(params.Text(u"TEXT"), String(u"some text"));
    EXPECT_EQ(params.Text(u"ABSENT", String(u"x")), String(u"x"));

    // With no descriptor there is no table, and every lookup gives its fallback, as with an absent
    // key.
    const LCreateParams none(nullptr);
    EXPECT_FALSE(none.HasTable());
    EXPECT_FALSE(none.Has(u"TEXT"));
    EXPECT_EQ(none.Integer(u"INT", 3), 3);
}

// Each failing row must throw a runtime_error that names the missing part and carries the context
// string from NeedsPart::Initialize, and must leave nothing named "needy" under top. Only then can
// the next row and the good case reuse the name.
TEST_F(ControlKitTest, ARequiredChildMissingOrOfAnotherClassRefusesTheControl)
{
    // An empty top panel to create into.
    Create({});
    const struct
    {
        const char* childClass;
        const char* message;
    } rows[] = {{nullptr, "NeedsPart couldn't find part : Test::NeedsPart::Initialize"},
                {"Framework.Label", "NeedsPart couldn't find part (a child of another class has the name)"}};
    for (const auto& row : rows)
    {
        Spec spec = Make("Test.NeedsPart", "needy", At(0, 0, 50, 50));
        // A null class leaves the control with no child at all; the label row gives it a child
        // with the right name but the wrong class.
        if (row.childClass)
            spec.children.push_back(Make(row.childClass, "part", At(0, 0, 10, 10)));
        try
        {
            // Reaching the next line means CreateControl returned without throwing.
            LControlServices::Get().CreateControl(Build(spec), top.Get());
            ADD_FAILURE() << "no error for " << row.message;
        }
        catch (const std::runtime_error& error)
        {
            const std::string what = error.what();
            EXPECT_NE(what.find(row.message), std::string::npos) << what;
            EXPECT_NE(what.find("Test::NeedsPart::Initialize"), std::string::npos) << what;
        }
        EXPECT_EQ(top->FindChild(u"needy").Get(), nullptr) << "the half-made control left the tree";
    }

    Spec good = Make("Test.NeedsPart", "needy", At(0, 0, 50, 50),
                     {Make("Framework.Button", "part", At(0, 0, 10, 10))});
    RCPtr<LControl> made = LControlServices::Get().CreateControl(Build(good), top.Get());
    auto* needy = dynamic_cast<NeedsPart*>(made.Get());
    ASSERT_TRUE(needy);
    // FindPart returns an empty pointer for a child of another class instead of throwing. So
    // RequirePart is the only failing lookup.
    EXPECT_EQ(needy->m_part.Get(), needy->FindPart<LButton>(u"part").Get());
    EXPECT_FALSE(needy->FindPart<LLabel>(u"part")) << "a lookup of another class finds nothing";
}

} // namespace
