/*
 * Tests the Simulator's timing with a FakeClock that jumps to each deadline instead of sleeping,
 * so reply latency, read time-outs and reply order are checked in exact simulated milliseconds.
 * Each test loads a one-device scenario, opens it, writes block-protocol commands and reads
 * replies into a 64-byte buffer.
 */
#include "Tools/FwSim/Simulator.h"

#include "Packets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace fwsim
{
namespace
{

// Time moves only when the simulator waits, and then straight to the deadline.
class FakeClock : public Clock
{
public:
    TimePoint Now() override { return now; }
    // Counts the wait and moves time straight to the deadline; max keeps time from going back when
    // a deadline already lies in the past.
    void WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint deadline) override
    {
        ++waits;
        now = std::max(now, deadline);
    }
    void Wait(std::unique_lock<std::mutex>&, std::condition_variable&) override
    {
        // An untimed wait would block a real test for ever; throwing turns it into a failure
        // instead.
        throw std::logic_error("a read would wait for ever");
    }

    TimePoint now{};
    int waits = 0;
};

class SimulatorTest : public testing::Test
{
protected:
    void Load(const std::string& extra)
    {
        std::string error;
        ASSERT_TRUE(m_sim.Load("test", "vendor_id = 0x1209\nproduct_id = 0xe001\n" + extra, {}, error))
            << error;
        const auto devices = m_sim.Enumerate(0, 0);
        ASSERT_EQ(devices.size(), 1u);
        m_id = m_sim.Open(devices[0].path, error);
        ASSERT_NE(m_id, 0u) << error;
    }

    int Write(const test::Report& r)
    {
        std::string error;
        return m_sim.Write(m_id, r.data(), r.size(), error);
    }

    int Read(int timeoutMs)
    {
        std::string error;
        return m_sim.Read(m_id, m_reply.data(), m_reply.size(), timeoutMs, error);
    }

    std::chrono::milliseconds Elapsed() const
    {
        // now starts at the default TimePoint, so this is the time simulated since the test began.
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now - Clock::TimePoint{});
    }

    FakeClock m_clock;
    Simulator m_sim{m_clock};
    ConnectionId m_id = 0;
    std::array<uint8_t, 64> m_reply{};
};

TEST_F(SimulatorTest, ReplyArrivesAfterTheLatencyAndNoWaitOutlastsTheTimeOut)
{
    Load("latency_ms = 20\n");
    ASSERT_EQ(Write(test::Command(test::kQuery)), 65);

    // A zero time-out returns 0 without waiting; the 5 ms read then waits its full 5 ms, because
    // the reply is only due at 20 ms.
    EXPECT_EQ(Read(0), 0);
    EXPECT_EQ(m_clock.waits, 0);
    EXPECT_EQ(Read(5), 0);
    EXPECT_EQ(Elapsed().count(), 5);

    // The reply is due 15 ms on; a 100 ms read returns then, not at its time-out.
    EXPECT_EQ(Read(100), 64);
    EXPECT_EQ(Elapsed().count(), 20);
    EXPECT_EQ(m_reply[3], 0xF4);
}

// The work is CPU time of the writing thread, not a wait: no machine runs it out sooner, and the
// simulated clock does not move.
TEST_F(SimulatorTest, WorkCostsTheWritingThreadItsCpuTime)
{
    Load("work_us = 20000\n");
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread's CPU time, so the check passes only
    // if Write spent the 20 ms busy rather than asleep.
    const auto threadCpu = []
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto before = threadCpu();
    ASSERT_EQ(Write(test::Command(test::kQuery)), 65);
    EXPECT_GE(threadCpu() - before, std::chrono::milliseconds(20));
    EXPECT_EQ(Elapsed().count(), 0);
    EXPECT_EQ(Read(0), 64);
}

TEST_F(SimulatorTest, WithoutLatencyAReplyIsThereAtOnce)
{
    Load("");
    ASSERT_EQ(Write(test::Command(test::kQuery)), 65);
    EXPECT_EQ(Read(0), 64);
    EXPECT_EQ(m_clock.waits, 0);
}

TEST_F(SimulatorTest, AMissingReplyCostsExactlyTheTimeOut)
{
    Load("fault = query no-reply\n");
    ASSERT_EQ(Write(test::Command(test::kQuery)), 65);
    // With no reply coming, the read waits its whole 50 ms and returns 0.
    EXPECT_EQ(Read(50), 0);
    EXPECT_EQ(Elapsed().count(), 50);
}

TEST_F(SimulatorTest, RepliesQueueInTheOrderOfTheirCommands)
{
    Load("version = 0x21\n");
    // Both commands are written before any read, so both replies queue, and the third read finds
    // none.
    ASSERT_EQ(Write(test::Command(test::kBegin)), 65);
    ASSERT_EQ(Write(test::Command(test::kQuery)), 65);
    ASSERT_EQ(Read(0), 64);
    EXPECT_EQ(m_reply[3], 0xF1);
    ASSERT_EQ(Read(0), 64);
    EXPECT_EQ(m_reply[3], 0xF4);
    EXPECT_EQ(Read(0), 0);
}

TEST_F(SimulatorTest, AShortReadBufferGetsTheStartOfTheReport)
{
    Load("version = 0x21\n");
    ASSERT_EQ(Write(test::Command(test::kQuery)), 65);
    std::string error;
    uint8_t five[5] = {};
    // The five-byte buffer gets the first five bytes of the reply, and Read returns 5, not 64.
    ASSERT_EQ(m_sim.Read(m_id, five, sizeof five, 0, error), 5);
    EXPECT_EQ(five[3], 0xF4);
    EXPECT_EQ(five[4], 0x21);
}

} // namespace
} // namespace fwsim
