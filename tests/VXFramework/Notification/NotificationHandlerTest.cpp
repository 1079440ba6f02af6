/*
 * Tests LNotificationHandler, a table owned by one client that maps a sender and an id to one of
 * the owner's member functions. AddHandler registers the owner with the sender and stores the
 * function. HandleNotification looks up the entry for the sender and id and returns that
 * function's Handled answer unchanged, or Handled::No when no entry matches. Direct handlers are
 * keyed by id alone and answer only calls with no sender. RemoveHandler drops an entry while
 * leaving the registration in place. CAutoNotificationDisabler silences an entry for its scope and
 * then restores the registration and its mask. Owner passes each delivery to its table and records
 * the calls, the senders and the last answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VXFramework/Notification/AutoNotificationDisabler.h"
#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/Notification/NotificationHandler.h"

namespace VX
{
namespace
{

// An answer outside the names: the map hands a handler's answer back untouched.
constexpr Handled OtherAnswer = static_cast<Handled>(2);

class Owner : public LNotificationClient
{
public:
    // The table is created with this owner, and the handlers it stores are member functions called
    // on it.
    Owner() : handlers(LNotificationHandler<Owner>::Create(this)) {}

    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        // The table's answer is only recorded; ReceiveNotification itself always returns S_OK.
        lastResult = handlers->HandleNotification(sender, notification);
        return S_OK;
    }

    Handled OnFirst(const ConstRCPtr<LNotificationDistributor>& sender, const ConstRCPtr<LNotification>&)
    {
        calls.push_back("first");
        senders.push_back(sender.Get());
        return Handled::Yes;
    }
    Handled OnSecond(const ConstRCPtr<LNotificationDistributor>& sender, const ConstRCPtr<LNotification>&)
    {
        calls.push_back("second");
        senders.push_back(sender.Get());
        return OtherAnswer;
    }

    RCPtr<LNotificationHandler<Owner>> handlers;
    std::vector<std::string> calls;
    std::vector<const LNotificationDistributor*> senders;
    // -1 lies outside the answers used here, so it shows that no delivery has been handled yet.
    Handled lastResult = static_cast<Handled>(-1);
};

class NotificationHandlerTest : public ::testing::Test
{
protected:
    // Unregisters the owner from every distributor before the fixture's objects go.
    void TearDown() override { m_owner->UnregisterAll(); }

    RCPtr<Owner> m_owner{new Owner()};
    RCPtr<LNotificationDistributor> m_one{new LNotificationDistributor()};
    RCPtr<LNotificationDistributor> m_two{new LNotificationDistributor()};
};

TEST_F(NotificationHandlerTest, DispatchesBySenderAndId)
{
    EXPECT_EQ(m_owner->handlers->AddHandler(&Owner::OnFirst, m_one.Get(), u"NID_VALUE_CHANGE"), S_OK);
    // The same id on two senders makes two separate entries, each with its own function.
    EXPECT_EQ(m_owner->handlers->AddHandler(&Owner::OnSecond, m_two.Get(), u"NID_VALUE_CHANGE"), S_OK);
    EXPECT_TRUE(m_one->IsClientRegistered(m_owner.Get()));

    m_two->Distribute(LNotification::Create(u"NID_VALUE_CHANGE"));
    // OnSecond's unnamed answer comes back unchanged through HandleNotification.
    EXPECT_EQ(m_owner->lastResult, OtherAnswer);
    m_one->Distribute(LNotification::Create(u"NID_VALUE_CHANGE"));
    EXPECT_EQ(m_owner->lastResult, Handled::Yes);
    EXPECT_EQ(m_owner->calls, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(m_owner->senders, (std::vector<const LNotificationDistributor*>{m_two.Get(), m_one.Get()}));

    // Not entered: nothing is called.
    EXPECT_EQ(m_owner->handlers->HandleNotification(m_one, LNotification::Create(u"NID_MOUSE_MOVE")),
              Handled::No);
    // A null sender matches no sender-keyed entry, so the answer is No and nothing is called.
    EXPECT_EQ(m_owner->handlers->HandleNotification(nullptr, LNotification::Create(u"NID_VALUE_CHANGE")),
              Handled::No);
    EXPECT_EQ(m_owner->handlers->HandleNotification(m_one, nullptr), Handled::No);
    EXPECT_EQ(m_owner->calls.size(), 2u);
}

TEST_F(NotificationHandlerTest, FirstHandlerOfAKeyStays)
{
    EXPECT_EQ(m_owner->handlers->AddHandler(&Owner::OnFirst, m_one.Get(), u"NID_VALUE_CHANGE"), S_OK);
    // A second add for the same sender and id still returns S_OK and updates the registration's
    // mask, but OnFirst stays the handler and only one registration exists.
    EXPECT_EQ(m_owner->handlers->AddHandler(&Owner::OnSecond, m_one.Get(), u"NID_VALUE_CHANGE",
                                            LNotificationDistributor::LatestOnly),
              S_OK);
    EXPECT_EQ(m_owner->GetRegistrationCount(), 1);
    int32_t mask = 0;
    m_one->GetClientMask(m_owner.Get(), u"NID_VALUE_CHANGE", &mask);
    EXPECT_EQ(mask, LNotificationDistributor::LatestOnly);
    EXPECT_EQ(m_owner->handlers->HandleNotification(m_one, LNotification::Create(u"NID_VALUE_CHANGE")),
              Handled::Yes);
}

TEST_F(NotificationHandlerTest, DirectHandlerAnswersOnlyNotificationsWithoutSender)
{
    EXPECT_EQ(m_owner->handlers->AddDirectHandler(&Owner::OnSecond, u"NID_SIMULATE_CLICK"), S_OK);
    m_owner->Register(m_one.Get(), u"NID_SIMULATE_CLICK");

    m_one->Distribute(LNotification::Create(u"NID_SIMULATE_CLICK"));
    // The owner is registered and the notification is delivered, but a direct handler ignores
    // notifications that have a sender, so the answer is No.
    EXPECT_EQ(m_owner->lastResult, Handled::No);
    // Calling with no sender is what reaches the direct handler.
    m_owner->ReceiveNotification(nullptr, LNotification::Create(u"NID_SIMULATE_CLICK"));
    EXPECT_EQ(m_owner->lastResult, OtherAnswer);
    EXPECT_EQ(m_owner->calls, (std::vector<std::string>{"second"}));
}

TEST_F(NotificationHandlerTest, ResultCodes)
{
    const struct
    {
        const char* what;
        VXRESULT actual;
        VXRESULT expected;
    } cases[] = {
        {"null sender", m_owner->handlers->AddHandler(&Owner::OnFirst, nullptr, u"NID_VALUE_CHANGE"),
         E_INVALIDARG},
        {"empty name", m_owner->handlers->AddHandler(&Owner::OnFirst, m_one.Get(), u""), E_FAIL},
        {"direct empty name", m_owner->handlers->AddDirectHandler(&Owner::OnFirst, u""), E_FAIL},
    };
    for (const auto& each : cases)
        EXPECT_EQ(each.actual, each.expected) << each.what;
    // None of the failed adds left a registration behind.
    EXPECT_EQ(m_owner->GetRegistrationCount(), 0);
}

TEST_F(NotificationHandlerTest, RemoveHandlerErasesOnlyTheEntry)
{
    m_owner->handlers->AddHandler(&Owner::OnFirst, m_one.Get(), u"NID_VALUE_CHANGE");
    // A wrong sender or a wrong id finds nothing; the right key is removed once, and a second
    // removal finds nothing.
    EXPECT_FALSE(m_owner->handlers->RemoveHandler(m_two.Get(), u"NID_VALUE_CHANGE"));
    EXPECT_FALSE(m_owner->handlers->RemoveHandler(m_one.Get(), u"NID_MOUSE_MOVE"));
    EXPECT_TRUE(m_owner->handlers->RemoveHandler(m_one.Get(), u"NID_VALUE_CHANGE"));
    EXPECT_FALSE(m_owner->handlers->RemoveHandler(m_one.Get(), u"NID_VALUE_CHANGE"));
    // Still registered: delivered, but unhandled.
    EXPECT_TRUE(m_one->IsClientRegistered(m_owner.Get()));
    EXPECT_EQ(m_one->Distribute(LNotification::Create(u"NID_VALUE_CHANGE")), S_OK);
    EXPECT_EQ(m_owner->lastResult, Handled::No);
}

TEST_F(NotificationHandlerTest, DisablerSilencesAnEntryForItsScopeAndRestoresItsMask)
{
    m_owner->handlers->AddHandler(&Owner::OnSecond, m_one.Get(), u"NID_VALUE_CHANGE",
                                  LNotificationDistributor::LatestOnly);
    {
        // While the disabler lives, the owner is unregistered from m_one for the id and the entry
        // answers No.
        CAutoNotificationDisabler<Owner> disabler(m_owner->handlers, m_one.Get(), u"NID_VALUE_CHANGE");
        EXPECT_FALSE(m_one->IsClientRegistered(m_owner.Get()));
        EXPECT_EQ(m_owner->handlers->HandleNotification(m_one, LNotification::Create(u"NID_VALUE_CHANGE")),
                  Handled::No);
    }
    // When the scope ends, the registration returns with its earlier LatestOnly mask and the entry
    // answers through OnSecond again.
    EXPECT_TRUE(m_one->IsClientRegistered(m_owner.Get()));
    int32_t mask = 0;
    EXPECT_EQ(m_one->GetClientMask(m_owner.Get(), u"NID_VALUE_CHANGE", &mask), S_OK);
    EXPECT_EQ(mask, LNotificationDistributor::LatestOnly);
    EXPECT_EQ(m_owner->handlers->HandleNotification(m_one, LNotification::Create(u"NID_VALUE_CHANGE")),
              OtherAnswer);

    // A null sender makes the disabler's constructor throw Exception<FailedResultException>.
    EXPECT_THROW(CAutoNotificationDisabler<Owner>(m_owner->handlers, nullptr, u"NID_VALUE_CHANGE"),
                 Exception<FailedResultException>);
}

} // namespace
} // namespace VX
