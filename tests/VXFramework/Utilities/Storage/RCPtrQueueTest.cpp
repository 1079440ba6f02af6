#include "VXFramework/Utilities/Storage/RCPtrQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace RCPtrQueueTests
{

using VX::RCPtr;

class Note : public VX::LRefCountedObject
{
public:
    Note(int producer, int sequence) : producer(producer), sequence(sequence) {}
    const int producer;
    const int sequence;
};

using Queue = VX::RCPtrQueue<Note, 256>;

RCPtr<Note> MakeNote(int sequence, int producer = 0)
{
    return RCPtr<Note>(new Note(producer, sequence));
}

class RCPtrQueueTest : public ::testing::Test
{
protected:
    void Enqueue(int from, int to)
    {
        for (int i = from; i < to; ++i)
            ASSERT_EQ(m_queue.Enqueue(MakeNote(i)), 0);
    }

    // Dequeues n items and checks they come in order from the given sequence number.
    void ExpectDequeued(int from, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ASSERT_GT(m_queue.GetCount(), 0);
            const RCPtr<Note> note = m_queue.Dequeue();
            ASSERT_TRUE(note);
            ASSERT_EQ(note->sequence, from + i);
            ASSERT_EQ(note->GetRefCount(), 1); // the queue keeps nothing of it
        }
    }

    int32_t Slots() const { return m_queue.GetRing().GetCount(); }

    VX::Mutex m_mutex;
    Queue m_queue{&m_mutex, 256};
};

// Items a consumer could not hand on go back in front, in order, growing a full ring by a slot.
TEST_F(RCPtrQueueTest, PutBackPlacesItemsInFrontAcrossTheEndAndWhenFull)
{
    Enqueue(0, 255);
    ExpectDequeued(0, 3);
    RCPtr<Note> third = MakeNote(-1);
    ASSERT_EQ(m_queue.PutBack(third), 0);
    ASSERT_EQ(m_queue.PutBack(MakeNote(-2)), 0);
    ASSERT_EQ(m_queue.PutBack(MakeNote(-3)), 0);
    EXPECT_EQ(Slots(), 256);
    ASSERT_EQ(m_queue.PutBack(MakeNote(-4)), 0); // the ring was full
    EXPECT_EQ(Slots(), 257);
    EXPECT_EQ(third->GetRefCount(), 2);
    third = nullptr;
    ExpectDequeued(-4, 1);
    ExpectDequeued(-3, 1);
    ExpectDequeued(-2, 1);
    ExpectDequeued(-1, 1);
    ExpectDequeued(3, 252);
    EXPECT_EQ(m_queue.GetCount(), 0);

    // From the very first slot, the read index moves back across the end of the ring.
    VX::RCPtrQueue<Note, 256> fresh(nullptr, 256);
    ASSERT_EQ(fresh.Enqueue(MakeNote(1)), 0);
    ASSERT_EQ(fresh.PutBack(MakeNote(0)), 0);
    EXPECT_EQ(fresh.Dequeue()->sequence, 0);
    EXPECT_EQ(fresh.Dequeue()->sequence, 1);
    EXPECT_EQ(fresh.GetCount(), 0);
}

TEST_F(RCPtrQueueTest, TakesOneItemFewerThanSlotsBeforeGrowing)
{
    Enqueue(0, 255);
    EXPECT_EQ(m_queue.GetCount(), 255);
    EXPECT_EQ(Slots(), 256);
    Enqueue(255, 256);
    EXPECT_EQ(Slots(), 257);
    EXPECT_EQ(m_queue.GetCount(), 256);
    Enqueue(256, 300);
    EXPECT_EQ(Slots(), 301);
    ExpectDequeued(0, 300);
    EXPECT_EQ(m_queue.GetCount(), 0);
}

// Where the ring is full when it grows: read = 0 and write at the last slot, or any wrapped position.
class RCPtrQueueWrapTest : public RCPtrQueueTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(RCPtrQueueWrapTest, GrowingKeepsFirstInFirstOut)
{
    const int offset = GetParam();
    // Move both indices to the offset, then fill past the end of the ring so the items wrap.
    Enqueue(0, offset);
    ExpectDequeued(0, offset);
    Enqueue(0, 400);
    EXPECT_EQ(m_queue.GetCount(), 400);
    // Drain a little and add more, so the ring grows again from a different split.
    ExpectDequeued(0, 150);
    Enqueue(400, 700);
    ExpectDequeued(150, 550);
    EXPECT_EQ(m_queue.GetCount(), 0);
    for (int32_t i = 0; i < Slots(); ++i)
        EXPECT_FALSE(m_queue.GetRing().GetAt(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(Offsets, RCPtrQueueWrapTest, ::testing::Values(0, 1, 100, 254, 255));

TEST_F(RCPtrQueueTest, CountAcrossTheEndOfTheRing)
{
    Enqueue(0, 250);
    ExpectDequeued(0, 250);
    Enqueue(250, 260); // read 250, write 4
    EXPECT_EQ(m_queue.GetCount(), 10);
    EXPECT_EQ(Slots(), 256);
    ExpectDequeued(250, 10);
}

TEST_F(RCPtrQueueTest, DequeueOfEmptyQueueThrowsAndChangesNothing)
{
    Enqueue(0, 3);
    ExpectDequeued(0, 3);
    std::string text;
    try
    {
        m_queue.Dequeue();
    }
    catch (const VX::Exception<std::runtime_error>& e)
    {
        text = e.what();
    }
    EXPECT_TRUE(
        std::regex_match(text, std::regex("Runtime Error : VX::RCPtrQueue<class RCPtrQueueTests::Note,256>"
                                          "::Dequeue : .*RCPtrQueue : Line [0-9]+")))
        << text;
    EXPECT_EQ(m_queue.GetCount(), 0);
    Enqueue(3, 5);
    ExpectDequeued(3, 2);
}

TEST_F(RCPtrQueueTest, QueuedItemsHoldOneReferenceEach)
{
    auto note = MakeNote(1);
    m_queue.Enqueue(note);
    m_queue.Enqueue(note);
    EXPECT_EQ(note->GetRefCount(), 3);
    m_queue.Dequeue();
    EXPECT_EQ(note->GetRefCount(), 2);
    m_queue.Dequeue();
    EXPECT_EQ(note->GetRefCount(), 1);
}

TEST(RCPtrQueueOwnershipTest, DestroyingTheQueueReleasesItsItems)
{
    auto note = MakeNote(1);
    {
        Queue queue(nullptr);
        queue.Enqueue(note);
        EXPECT_EQ(note->GetRefCount(), 2);
    }
    EXPECT_EQ(note->GetRefCount(), 1);
}

TEST(RCPtrQueueOwnershipTest, RingWithoutSlotsStartsWithTwo)
{
    Queue queue(nullptr, 0);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.GetRing().GetCount(), 0);
    for (int i = 0; i < 5; ++i)
        queue.Enqueue(MakeNote(i));
    EXPECT_EQ(queue.GetRing().GetCount(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(queue.Dequeue()->sequence, i);
}

TEST(RCPtrQueueThreadTest, ManyProducersOneConsumer)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 3000;
    VX::Mutex mutex;
    Queue queue(&mutex);
    std::atomic<bool> go{false};

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back(
            [&, p]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < kPerProducer; ++i)
                    queue.Enqueue(MakeNote(i, p));
            });
    }

    // The consumer drains while the producers still post, growing the ring under it.
    std::vector<int> next(kProducers, 0);
    int received = 0;
    bool ordered = true;
    go = true;
    while (received < kProducers * kPerProducer)
    {
        if (queue.GetCount() == 0)
        {
            std::this_thread::yield();
            continue;
        }
        const RCPtr<Note> note = queue.Dequeue();
        ordered = ordered && note->sequence == next[note->producer];
        ++next[note->producer];
        ++received;
    }
    for (auto& t : producers)
        t.join();

    EXPECT_TRUE(ordered);
    EXPECT_EQ(next, std::vector<int>(kProducers, kPerProducer));
    EXPECT_EQ(queue.GetCount(), 0);
}

} // namespace RCPtrQueueTests
