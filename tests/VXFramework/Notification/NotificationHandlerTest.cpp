#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VXFramework/Notification/AutoNotificationDisabler.h"
#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/Notification/NotificationHandler.h"

namespace VX {
namespace {

class Owner : public LNotificationClient
{
public:
    Owner() : handlers(LNotificationHandler<Owner>::Create(this)) {}

    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        lastResult = handlers->HandleNotification(sender, notification);
        return S_OK;
    }

    int32_t OnFirst(const ConstRCPtr<LNotificationDistributor>& sender, const ConstRCPtr<LNotification>&)
    {
        calls.push_back("first");
        senders.push_back(sender.Get());
        return 1;
    }
    int32_t OnSecond(const ConstRCPtr<LNotificationDistributor>& sender, const ConstRCPtr<LNotification>&)
    {
        calls.push_back("second");
        senders.push_back(sender.Get());
        return 2;
    }

    RCPtr<LNotificationHandler<Owner>> handlers;
    std::vector<std::string> calls;
    std::vector<const LNotificationDistributor*> senders;
    int32_t lastResult = -1;
};

class NotificationHandlerTest : public ::testing::Test
{
protected:
    void TearDown() override { owner->UnregisterAll(); }

    RCPtr<Owner> owner{new Owner()};
    RCPtr<LNotificationDistributor> one{new LNotificationDistributor()};
    RCPtr<LNotificationDistributor> two{new LNotificationDistributor()};
};

TEST_F(NotificationHandlerTest, DispatchesBySenderAndId)
{
    EXPECT_EQ(owner->handlers->AddHandler(&Owner::OnFirst, one.Get(), u"NID_VALUE_CHANGE"), S_OK);
    EXPECT_EQ(owner->handlers->AddHandler(&Owner::OnSecond, two.Get(), u"NID_VALUE_CHANGE"), S_OK);
    EXPECT_TRUE(one->IsClientRegistered(owner.Get()));

    two->Distribute(LNotification::Create(u"NID_VALUE_CHANGE"));
    EXPECT_EQ(owner->lastResult, 2);
    one->Distribute(LNotification::Create(u"NID_VALUE_CHANGE"));
    EXPECT_EQ(owner->lastResult, 1);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(owner->senders, (std::vector<const LNotificationDistributor*>{two.Get(), one.Get()}));

    // Not entered: nothing is called.
    EXPECT_EQ(owner->handlers->HandleNotification(one, LNotification::Create(u"NID_MOUSE_MOVE")), 0);
    EXPECT_EQ(owner->handlers->HandleNotification(nullptr, LNotification::Create(u"NID_VALUE_CHANGE")), 0);
    EXPECT_EQ(owner->handlers->HandleNotification(one, nullptr), 0);
    EXPECT_EQ(owner->calls.size(), 2u);
}

TEST_F(NotificationHandlerTest, FirstHandlerOfAKeyStays)
{
    EXPECT_EQ(owner->handlers->AddHandler(&Owner::OnFirst, one.Get(), u"NID_VALUE_CHANGE"), S_OK);
    EXPECT_EQ(owner->handlers->AddHandler(&Owner::OnSecond, one.Get(), u"NID_VALUE_CHANGE",
                                          LNotificationDistributor::LatestOnly),
              S_OK);
    EXPECT_EQ(owner->GetRegistrationCount(), 1);
    int32_t mask = 0;
    one->GetClientMask(owner.Get(), u"NID_VALUE_CHANGE", &mask);
    EXPECT_EQ(mask, LNotificationDistributor::LatestOnly);
    EXPECT_EQ(owner->handlers->HandleNotification(one, LNotification::Create(u"NID_VALUE_CHANGE")), 1);
}

TEST_F(NotificationHandlerTest, DirectHandlerAnswersOnlyNotificationsWithoutSender)
{
    EXPECT_EQ(owner->handlers->AddDirectHandler(&Owner::OnSecond, u"NID_SIMULATE_CLICK"), S_OK);
    owner->Register(one.Get(), u"NID_SIMULATE_CLICK");

    one->Distribute(LNotification::Create(u"NID_SIMULATE_CLICK"));
    EXPECT_EQ(owner->lastResult, 0);
    owner->ReceiveNotification(nullptr, LNotification::Create(u"NID_SIMULATE_CLICK"));
    EXPECT_EQ(owner->lastResult, 2);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"second"}));
}

TEST_F(NotificationHandlerTest, ResultCodes)
{
    const struct
    {
        const char* what;
        VXRESULT actual;
        VXRESULT expected;
    } cases[] = {
        {"null sender", owner->handlers->AddHandler(&Owner::OnFirst, nullptr, u"NID_VALUE_CHANGE"), E_INVALIDARG},
        {"empty name", owner->handlers->AddHandler(&Owner::OnFirst, one.Get(), u""), E_FAIL},
        {"direct empty name", owner->handlers->AddDirectHandler(&Owner::OnFirst, u""), E_FAIL},
    };
    for (const auto& each : cases)
        EXPECT_EQ(each.actual, each.expected) << each.what;
    EXPECT_EQ(owner->GetRegistrationCount(), 0);
}

TEST_F(NotificationHandlerTest, RemoveHandlerErasesOnlyTheEntry)
{
    owner->handlers->AddHandler(&Owner::OnFirst, one.Get(), u"NID_VALUE_CHANGE");
    EXPECT_FALSE(owner->handlers->RemoveHandler(two.Get(), u"NID_VALUE_CHANGE"));
    EXPECT_FALSE(owner->handlers->RemoveHandler(one.Get(), u"NID_MOUSE_MOVE"));
    EXPECT_TRUE(owner->handlers->RemoveHandler(one.Get(), u"NID_VALUE_CHANGE"));
    EXPECT_FALSE(owner->handlers->RemoveHandler(one.Get(), u"NID_VALUE_CHANGE"));
    // Still registered: delivered, but unhandled.
    EXPECT_TRUE(one->IsClientRegistered(owner.Get()));
    EXPECT_EQ(one->Distribute(LNotification::Create(u"NID_VALUE_CHANGE")), S_OK);
    EXPECT_EQ(owner->lastResult, 0);
}

TEST_F(NotificationHandlerTest, DisablerSilencesAnEntryForItsScopeAndRestoresItsMask)
{
    owner->handlers->AddHandler(&Owner::OnSecond, one.Get(), u"NID_VALUE_CHANGE", LNotificationDistributor::LatestOnly);
    {
        CAutoNotificationDisabler<Owner> disabler(owner->handlers, one.Get(), u"NID_VALUE_CHANGE");
        EXPECT_FALSE(one->IsClientRegistered(owner.Get()));
        EXPECT_EQ(owner->handlers->HandleNotification(one, LNotification::Create(u"NID_VALUE_CHANGE")), 0);
    }
    EXPECT_TRUE(one->IsClientRegistered(owner.Get()));
    int32_t mask = 0;
    EXPECT_EQ(one->GetClientMask(owner.Get(), u"NID_VALUE_CHANGE", &mask), S_OK);
    EXPECT_EQ(mask, LNotificationDistributor::LatestOnly);
    EXPECT_EQ(owner->handlers->HandleNotification(one, LNotification::Create(u"NID_VALUE_CHANGE")), 2);

    EXPECT_THROW(CAutoNotificationDisabler<Owner>(owner->handlers, nullptr, u"NID_VALUE_CHANGE"),
                 Exception<FailedResultException>);
}

} // namespace
} // namespace VX
