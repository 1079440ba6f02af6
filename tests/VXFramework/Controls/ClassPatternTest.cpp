// The class pattern: a handler per class level, most derived first, a non-zero result ends the
// walk, nothing before creation completes, unregistering from every level, and a second Initialize.
#include "ControlsFixture.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/ControlLevel.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Notification/Notification.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

// A button with a level of its own that listens to its sibling "sender" for "NID_TEST_PING" on its
// own level and on the control level, and records the order of the calls.
class Probe : public LButton
{
public:
    Probe(const RCPtr<LControl>& parent, const String& name) : LButton(parent, name) {}

    VXRESULT Initialize() override
    {
        // The base Initialize runs first, so the control level's m_handler exists before this adds
        // to it.
        const VXRESULT base = LButton::Initialize();
        // ASecondInitializeLeavesOneHandlerPerLevel shows that running this again still leaves one
        // handler on each level, each called once per ping.
        CreateLevelHandler(m_probeHandler, this);
        RCPtr<LControl> sender = GetParent() ? GetParent()->FindChild(u"sender") : nullptr;
        if (sender)
        {
            m_probeHandler->AddHandler(&Probe::OnOwnLevel, sender.Get(), u"NID_TEST_PING");
            // The cast turns the Probe member into the handler type that the LControl level
            // stores.
            m_handler->AddHandler(
                static_cast<LNotificationHandler<LControl>::Handler>(&Probe::OnControlLevel), sender.Get(),
                u"NID_TEST_PING");
            // Heard by nobody: creation has not completed.
            sender->Distribute(LNotification::Create(u"NID_TEST_PING"));
        }
        ++initializeCount;
        return base;
    }
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        // Until creation completes, every notification is accepted and dropped. That is why the
        // ping sent from Initialize reaches neither level.
        if (!IsCreated())
            return S_OK;
        RCPtr<LControl> self(this);
        // A non-zero result from the own level is returned at once, and the control level behind
        // LButton is not asked.
        if (const int32_t result = OfferToLevel(m_probeHandler, sender, notification))
            return result;
        return LButton::ReceiveNotification(sender, notification);
    }
    VXRESULT UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, NID nid) override
    {
        // The pair is removed from the own level, then the base removes it from the levels below.
        // Both must happen, or one handler would still hear the sender.
        RemoveFromLevel(m_probeHandler, sender.Get(), nid);
        return LButton::UnregisterNotification(sender, nid);
    }

    int32_t OnOwnLevel(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
    {
        calls.push_back("own");
        return ownResult;
    }
    int32_t OnControlLevel(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
    {
        calls.push_back("control");
        // Returns 1, which ends the walk, so "control" is always the last call recorded.
        return 1;
    }

    RCPtr<LNotificationHandler<Probe>> m_probeHandler;
    std::vector<std::string> calls;
    // Lets a test choose what the own level returns, and so whether the control level is reached.
    int32_t ownResult = 0;
    int32_t initializeCount = 0;
};

class ClassPatternTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        services.Register("Test.Probe", &CreateControlOfClass<Probe>);
        Create({Make("Framework.Label", "sender", At(0, 0, 10, 10)),
                Make("Test.Probe", "probe", At(0, 20, 10, 10))});
        probe = FindAs<Probe>("probe");
        sender = Find("sender");
        ASSERT_TRUE(probe && sender);
    }
    void Ping() { sender->Distribute(LNotification::Create(u"NID_TEST_PING")); }

    Probe* probe = nullptr;
    LControl* sender = nullptr;
};

TEST_F(ClassPatternTest, NothingArrivesBeforeCreationCompletes)
{
    EXPECT_EQ(probe->initializeCount, 1);
    EXPECT_TRUE(probe->calls.empty()) << "the ping sent during Initialize";
}

TEST_F(ClassPatternTest, TheDerivedLevelRunsFirstAndANonZeroResultEndsTheWalk)
{
    const struct
    {
        int32_t ownResult;
        std::vector<std::string> calls;
    } rows[] = {{0, {"own", "control"}}, {1, {"own"}}, {-7, {"own"}}};
    for (const auto& row : rows)
    {
        probe->calls.clear();
        probe->ownResult = row.ownResult;
        Ping();
        EXPECT_EQ(probe->calls, row.calls) << row.ownResult;
    }
}

TEST_F(ClassPatternTest, UnregisteringRemovesThePairFromEveryLevel)
{
    probe->UnregisterNotification(sender, NIDTable::Intern(u"NID_TEST_PING"));
    Ping();
    EXPECT_TRUE(probe->calls.empty());
    // The second call finds nothing registered and returns 1.
    EXPECT_EQ(probe->UnregisterNotification(sender, NIDTable::Intern(u"NID_TEST_PING")), 1)
        << "nothing left to unregister";
}

TEST_F(ClassPatternTest, ASecondInitializeLeavesOneHandlerPerLevel)
{
    probe->Initialize();
    probe->calls.clear();
    Ping();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"own", "control"}));
}

TEST_F(ClassPatternTest, ALabelHasOnlyTheControlLevel)
{
    LLabel* label = FindAs<LLabel>("sender");
    ASSERT_TRUE(label);
    // A click reaches a label's listeners through the control level alone.
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(label, u"NID_LEFT_CLICK");
    RCPtr<LMouseButtonParam> param;
    LMouseButtonParam::Create(param, 1, 0, 0, 0, 0, 0, 0);
    // An LLabel is not a Probe and has no own level, so the click reaches its listeners through
    // the control level alone.
    label->OnLeftClick(param);
    EXPECT_EQ(listener->events, std::vector<std::string>{"sender:NID_LEFT_CLICK"});
}

} // namespace
