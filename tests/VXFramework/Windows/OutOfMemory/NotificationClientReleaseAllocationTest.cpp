// A notification client's last release undoes its registrations, which needs memory. Short of it,
// the release must not raise (it runs in destructors: std::terminate) and must not leave the
// client's count of its links half undone: what it could not undo stays registered and keeps the
// client, and once memory is back the distributors let it go, freeing it exactly once.
#include "FailingAllocation.h"
#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/Notification/NotificationDistributor.h"

#include <gtest/gtest.h>

#include <string>

using namespace OutOfMemoryTest;

namespace
{

int g_frees = 0;

class CountedClient : public VX::LNotificationClient
{
public:
    ~CountedClient() override { ++g_frees; }
};

TEST(NotificationClientReleaseShortOfMemory, ALastReleaseNeverRaisesAndTheClientGoesOnce)
{
    for (const bool persistent : {false, true})
    {
        SCOPED_TRACE(persistent ? "memory stays short" : "one allocation fails");
        const LeaksAllowed leaks;
        int64_t failedRuns = 0;
        for (int64_t n = 1; n <= 400; n += SweepStep())
        {
            SCOPED_TRACE("allocation " + std::to_string(n));
            const VX::RCPtr<VX::LNotificationDistributor> first(new VX::LNotificationDistributor());
            const VX::RCPtr<VX::LNotificationDistributor> second(new VX::LNotificationDistributor());
            g_frees = 0;
            // The caller's one reference, released below as an RCPtr's last would be.
            auto* client = new CountedClient();
            client->AddRef();
            ASSERT_NE(nullptr, client->Register(first.Get(), u"fw.test.one"));
            ASSERT_NE(nullptr, client->Register(first.Get(), u"fw.test.two"));
            ASSERT_NE(nullptr, client->Register(second.Get(), u"fw.test.one"));

            FailingAllocation::FailAt(n, persistent);
            bool threw = false;
            try
            {
                client->Release();
            }
            catch (...)
            {
                threw = true;
            }
            const bool failed = FailingAllocation::HasFailed();
            FailingAllocation::Stop();
            EXPECT_FALSE(threw) << "the last release raised";
            // Memory is back: whatever is still registered is let go.
            first->DetachAllClients();
            second->DetachAllClients();
            EXPECT_EQ(1, g_frees) << "the client was freed " << g_frees << " times";
            EXPECT_EQ(0, first->GetRegistrationCount());
            EXPECT_EQ(0, second->GetRegistrationCount());
            if (!failed)
                break;
            ++failedRuns;
        }
        EXPECT_GT(failedRuns, 0) << "no allocation of the release failed";
    }
}

} // namespace
