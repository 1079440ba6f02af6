// Cost of one notification from post to delivery, against a plain mutex + deque queue doing the same
// exchange (a counted payload per item, posted, drained and handed to a handler). The engine posts
// one progress notification per 16-byte block, so this path runs hundreds of thousands of times in
// one update. Goals, printed at the end (medians of 9 repetitions, run in turn with the peer's, with
// their ranges; a verdict only where the medians' 95% intervals settle it):
//  - post + drain on one thread at most 2x the mutex + deque queue;
//  - four threads, each posting into and draining a centre of its own, at least 3x the throughput
//    of one thread doing the same (threads with their own centres share no lock).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Notification/NotificationClient.h"
#include "tests/Support/BenchMedians.h"

namespace
{

using namespace VX;

constexpr int Repetitions = 9;
// Items per post-then-drain round in the figures the goals are about.
constexpr int Batch = 16;

// --- the peer: a mutex, a deque, a shared_ptr payload and a handler called through a pointer ---

struct PeerPayload
{
    explicit PeerPayload(int32_t block) : block(block) {}
    int32_t block;
};

struct PeerItem
{
    const char16_t* id;
    std::shared_ptr<PeerPayload> data;
};

class PeerHandler
{
public:
    virtual ~PeerHandler() = default;
    virtual void Receive(const PeerItem& item) = 0;
};

class PeerCounter : public PeerHandler
{
public:
    void Receive(const PeerItem& item) override
    {
        if (item.data)
            delivered.fetch_add(1, std::memory_order_release);
    }
    std::atomic<int64_t> delivered{0};
};

class PeerQueue
{
public:
    explicit PeerQueue(PeerHandler& handler) : m_handler(handler) {}

    void Post(PeerItem item)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_items.push_back(std::move(item));
    }

    // What is queued now, one item at a time, each handed on outside the lock.
    void Process()
    {
        size_t remaining;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            remaining = m_items.size();
        }
        for (; remaining > 0; --remaining)
        {
            PeerItem item;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                item = std::move(m_items.front());
                m_items.pop_front();
            }
            m_handler.Receive(item);
        }
    }

private:
    PeerHandler& m_handler;
    std::mutex m_lock;
    std::deque<PeerItem> m_items;
};

const char16_t PeerId[] = u"NID_FIRMWARE_UPDATE_PROGRESS";

void PeerRounds(benchmark::State& state, int batch)
{
    PeerCounter counter;
    PeerQueue queue(counter);
    int32_t block = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
            queue.Post(PeerItem{PeerId, std::make_shared<PeerPayload>(block++)});
        queue.Process();
    }
    if (counter.delivered.load() != int64_t(state.iterations()) * batch)
        state.SkipWithError("not every item was delivered");
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}

void BM_Peer_MutexDeque(benchmark::State& state)
{
    PeerRounds(state, int(state.range(0)));
}
BENCHMARK(BM_Peer_MutexDeque)->Arg(1)->Arg(Batch)->Arg(256)->Repetitions(Repetitions);

void BM_Peer_OwnQueuePerThread(benchmark::State& state)
{
    PeerRounds(state, Batch);
}
BENCHMARK(BM_Peer_OwnQueuePerThread)->Threads(1)->Threads(4)->UseRealTime()->Repetitions(Repetitions);

// --- the notifications ---

class CountingClient : public LNotificationClient
{
public:
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        if (notification->data)
            delivered.fetch_add(1, std::memory_order_release);
        return S_OK;
    }

    // Written by the draining thread, read by the posting ones to bound the backlog.
    std::atomic<int64_t> delivered{0};
};

// A payload like the engine's progress data.
class Progress : public virtual LRefCountedObject
{
public:
    explicit Progress(int32_t block) : block(block) {}
    int32_t block;
};

// A center from the manager, a client registered with it, and pooling on, as in the running
// program.
struct Setup
{
    explicit Setup(const std::u16string& name = u"bench", bool ownsPooling = true)
        : center(LNotificationCenterManager::Instance()->GetCenter(name.c_str())), ownsPooling(ownsPooling)
    {
        if (ownsPooling)
            LNotification::SetPoolingEnabled(true);
        nid = client->Register(center.Get(), u"NID_FIRMWARE_UPDATE_PROGRESS");
    }
    ~Setup()
    {
        client->UnregisterAll();
        if (ownsPooling)
            LNotification::SetPoolingEnabled(false);
    }

    RCPtr<LNotificationCenter> center;
    bool ownsPooling;
    RCPtr<CountingClient> client{new CountingClient()};
    NID nid = nullptr;
};

void NotificationRounds(benchmark::State& state, Setup& setup, int batch)
{
    int32_t block = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
            setup.center->Post(
                LNotification::Create(setup.nid, RCPtr<LRefCountedObject>(new Progress(block++))));
        setup.center->Process(false);
    }
    if (setup.client->delivered.load() != int64_t(state.iterations()) * batch)
        state.SkipWithError("not every notification was delivered");
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}

// One thread posts a batch, then drains it, as a worker and the idle pass would in turn.
void BM_PostAndDrainOneThread(benchmark::State& state)
{
    Setup setup;
    NotificationRounds(state, setup, int(state.range(0)));
}
BENCHMARK(BM_PostAndDrainOneThread)->Arg(1)->Arg(Batch)->Arg(256)->Repetitions(Repetitions);

// N threads at once, each posting a batch into a center of its own and draining it: whatever the
// threads share (a process-wide lock, a counter's cache line) shows as lost throughput.
void BM_PostAndDrainOwnCenter(benchmark::State& state)
{
    if (state.thread_index() == 0)
        LNotification::SetPoolingEnabled(true);
    {
        Setup setup(u"bench" + std::u16string(1, char16_t(u'0' + state.thread_index())), false);
        NotificationRounds(state, setup, Batch);
    }
    if (state.thread_index() == 0)
        LNotification::SetPoolingEnabled(false);
}
BENCHMARK(BM_PostAndDrainOwnCenter)->Threads(1)->Threads(4)->UseRealTime()->Repetitions(Repetitions);

// P threads post at once while this thread drains, until every notification has been delivered.
// The posters hold back while more than Backlog notifications wait, as a worker waiting for its
// device does: this measures the cost of the path, not the growth of a queue nobody drains.
void BM_PostAndDrainThreads(benchmark::State& state)
{
    Setup setup;
    const int producers = int(state.range(0));
    constexpr int PerProducer = 20000;
    constexpr int64_t Backlog = 192;
    constexpr int Burst = 16;
    const int64_t total = int64_t(producers) * PerProducer;
    for (auto _ : state)
    {
        // Thread creation stays out of the measurement.
        state.PauseTiming();
        const int64_t start = setup.client->delivered.load();
        std::atomic<bool> go{false};
        std::atomic<int64_t> posted{0};
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
        {
            threads.emplace_back(
                [&]
                {
                    while (!go.load(std::memory_order_acquire))
                        std::this_thread::yield();
                    for (int32_t i = 0; i < PerProducer; ++i)
                    {
                        // Looked at once a burst, so that the posters do not keep the counters' cache
                        // lines away from the draining thread.
                        if (i % Burst == 0)
                        {
                            while (posted.load(std::memory_order_relaxed) -
                                       (setup.client->delivered.load(std::memory_order_acquire) - start) >
                                   Backlog)
                                std::this_thread::yield();
                            posted.fetch_add(Burst, std::memory_order_relaxed);
                        }
                        setup.center->Post(
                            LNotification::Create(setup.nid, RCPtr<LRefCountedObject>(new Progress(i))));
                    }
                });
        }
        state.ResumeTiming();
        go.store(true, std::memory_order_release);
        while (setup.client->delivered.load() - start < total)
            setup.center->Process(false);
        // Every notification was delivered, so every producer has finished posting.
        for (std::thread& thread : threads)
            thread.join();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * total);
}
BENCHMARK(BM_PostAndDrainThreads)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    TestSupport::BenchMedians medians;
    if (!medians.RunAll(argc, argv))
        return 1;
    // The manager's centers go before the statics they use.
    LNotificationCenterManager::ReleaseInstance();

    using BenchSupport::Ratio;
    using BenchSupport::Scaled;
    using BenchSupport::Summary;
    const std::string batch = std::to_string(Batch);
    const Summary peer = Scaled(medians.Time("BM_Peer_MutexDeque/" + batch), 1.0 / Batch);
    const Summary ours = Scaled(medians.Time("BM_PostAndDrainOneThread/" + batch), 1.0 / Batch);
    const Summary one = medians.Counter("BM_PostAndDrainOwnCenter", "items_per_second");
    const Summary four = medians.Counter("BM_PostAndDrainOwnCenter/threads:4", "items_per_second");
    const Summary peerOne = medians.Counter("BM_Peer_OwnQueuePerThread", "items_per_second");
    const Summary peerFour = medians.Counter("BM_Peer_OwnQueuePerThread/threads:4", "items_per_second");
    const Summary oneThread = Ratio(ours, peer);
    const Summary scaling = Ratio(four, one);
    std::printf("\n%s at the end; medians of %d repetitions run in turn (ranges), %d items a round:\n",
                BenchSupport::Machine().c_str(), Repetitions, Batch);
    std::printf(
        "  post + drain, one thread: %s ns an item; mutex + deque %s ns: %s, 95%% interval %s   goal <= "
        "2x: %s\n",
        ours.Text("%.1f").c_str(), peer.Text("%.1f").c_str(), oneThread.Text("%.2fx").c_str(),
        oneThread.IntervalText().c_str(), BenchSupport::Verdict(oneThread, 2.0, true).c_str());
    std::printf(
        "  own centre per thread: 1 thread %s, 4 threads %s items/s: %s the throughput, 95%% interval %s"
        "   goal >= 3x: %s\n",
        one.Text("%.3g").c_str(), four.Text("%.3g").c_str(), scaling.Text("%.2fx").c_str(),
        scaling.IntervalText().c_str(), BenchSupport::Verdict(scaling, 3.0, false).c_str());
    std::printf("  (mutex + deque, own queue per thread: 1 thread %s, 4 threads %s items/s: %s)\n",
                peerOne.Text("%.3g").c_str(), peerFour.Text("%.3g").c_str(),
                Ratio(peerFour, peerOne).Text("%.2fx").c_str());
    return 0;
}
