/*
 * Tests LNotification creation and its process-wide pool. A released notification is pooled
 * without its payload, and Create reuses pooled ones last in, first out, giving each the new id
 * and data. Empty or null names give a null result and leave the pool alone. Turning pooling off
 * frees what is pooled, and notifications released after that are destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "NotificationTestSupport.h"
#include "VXFramework/Notification/Notification.h"

namespace VX
{
namespace
{

using Testing::CountingPayload;

// Pooling is process-wide: every test starts with an empty pool and leaves pooling off.
class NotificationPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Turning pooling off and back on empties any pool an earlier test left behind, so the
        // counts start at zero.
        LNotification::SetPoolingEnabled(false);
        LNotification::SetPoolingEnabled(true);
    }
    void TearDown() override { LNotification::SetPoolingEnabled(false); }

    std::atomic<int> m_live{0};
};

TEST_F(NotificationPoolTest, ReleasedNotificationIsReusedWithNewIdAndOldPayloadFreed)
{
    RCPtr<LNotification> first =
        LNotification::Create(u"NID_VALUE_CHANGE", RCPtr<LRefCountedObject>(new CountingPayload(m_live)));
    ASSERT_TRUE(first);
    const LNotification* address = first.Get();
    EXPECT_EQ(m_live, 1);

    // The payload is freed as the notification enters the pool.
    first = nullptr;
    // Pooled without its payload.
    EXPECT_EQ(m_live, 0);
    EXPECT_EQ(LNotification::GetPoolCount(), 1);

    const RCPtr<LRefCountedObject> payload(new CountingPayload(m_live, 7));
    const RCPtr<LNotification> second = LNotification::Create(u"NID_MOUSE_MOVE", payload);
    EXPECT_EQ(second.Get(), address);
    EXPECT_EQ(second->nid, NIDTable::Intern(u"NID_MOUSE_MOVE"));
    EXPECT_EQ(second->data.Get(), payload.Get());
    // A recycled notification starts like a new one: one reference, not posted, and taken out of
    // the pool.
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_FALSE(second->IsPosted());
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
}

TEST_F(NotificationPoolTest, PoolIsLastInFirstOut)
{
    RCPtr<LNotification> a = LNotification::Create(u"NID_IDLE");
    RCPtr<LNotification> b = LNotification::Create(u"NID_IDLE");
    const LNotification* addressA = a.Get();
    const LNotification* addressB = b.Get();
    a = nullptr;
    b = nullptr;
    const RCPtr<LNotification> firstOut = LNotification::Create(u"NID_IDLE");
    const RCPtr<LNotification> secondOut = LNotification::Create(u"NID_IDLE");
    // `b` was released last, so it comes out first.
    EXPECT_EQ(firstOut.Get(), addressB);
    EXPECT_EQ(secondOut.Get(), addressA);
}

TEST_F(NotificationPoolTest, EmptyNameNeverGetsARecycledNotification)
{
    LNotification::Create(u"NID_LEFT_CLICK");
    ASSERT_EQ(LNotification::GetPoolCount(), 1);
    // Empty and null names are refused without taking the pooled notification.
    EXPECT_FALSE(LNotification::Create(u""));
    EXPECT_FALSE(LNotification::Create(nullptr));
    // The pooled one is still there, with nobody holding its old id.
    EXPECT_EQ(LNotification::GetPoolCount(), 1);
}

TEST_F(NotificationPoolTest, TurningPoolingOffFreesPooledNotificationsAndLaterReleasesDestroy)
{
    RCPtr<LNotification> kept = LNotification::Create(u"NID_IDLE");
    for (int i = 0; i < 3; ++i)
        LNotification::Create(u"NID_IDLE", RCPtr<LRefCountedObject>(new CountingPayload(m_live)));
    // Each temporary reuses the one released before it, so the pool holds one. `kept` is never
    // pooled.
    EXPECT_EQ(LNotification::GetPoolCount(), 1);

    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
    // With pooling off, releasing `kept` destroys it instead of pooling it.
    kept = nullptr;
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
    EXPECT_EQ(m_live, 0);
}

TEST(NotificationTest, CreateWithoutPoolingMakesNewObjectsAndNullForEmptyNames)
{
    // Relies on pooling being off. NotificationPoolTest turns it off in TearDown.
    ASSERT_FALSE(LNotification::IsPoolingEnabled());
    std::atomic<int> live{0};
    {
        const RCPtr<LNotification> a = LNotification::Create(
            u"NID_SELECTION_CHANGE", RCPtr<LRefCountedObject>(new CountingPayload(live)));
        // CreateNew always allocates, so the address differs from `a` while the nid matches, and
        // it has no data.
        const RCPtr<LNotification> b = LNotification::CreateNew(u"NID_SELECTION_CHANGE");
        ASSERT_TRUE(a && b);
        EXPECT_NE(a.Get(), b.Get());
        EXPECT_EQ(a->nid, b->nid);
        EXPECT_FALSE(b->data);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(LNotification::CreateNew(u""));
    EXPECT_FALSE(LNotification::Create(u""));
}

} // namespace
} // namespace VX
