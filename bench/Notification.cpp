// Cost of one notification from post to delivery: the engine posts one progress notification per
// 16-byte block, so this path runs hundreds of thousands of times in one update.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/Notification/NotificationClient.h"

namespace {

using namespace VX;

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

// The center, a client registered with it, and pooling on, as in the running program.
struct Setup
{
    explicit Setup(const char16_t* name = u"bench", bool ownsPooling = true) : center(LNotificationCenter::Create(name)),
                                                                            ownsPooling(ownsPooling)
    {
        if (ownsPooling)
            LNotification::SetPoolingEnabled(true);
        nid = client->Register(center.Get(), u"NID_FIRMWARE_UPDATE_PROGRESS");
    }
    ~Setup()
    {
        client->UnregisterAll();
        center->Shutdown();
        if (ownsPooling)
            LNotification::SetPoolingEnabled(false);
    }

    RCPtr<LNotificationCenter> center;
    bool ownsPooling;
    RCPtr<CountingClient> client{new CountingClient()};
    NID nid = nullptr;
};

// One thread posts a batch, then drains it, as a worker and the idle pass would in turn.
void BM_PostAndDrainOneThread(benchmark::State& state)
{
    Setup setup;
    const int batch = int(state.range(0));
    int32_t block = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
            setup.center->Post(LNotification::Create(setup.nid, RCPtr<LRefCountedObject>(new Progress(block++))));
        setup.center->Process(false);
    }
    if (setup.client->delivered.load() != int64_t(state.iterations()) * batch)
        state.SkipWithError("not every notification was delivered");
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_PostAndDrainOneThread)->Arg(1)->Arg(16)->Arg(256);

// N threads at once, each posting a batch into a center of its own and draining it: what the
// process-wide locks (the queue ring's and the id table's and pool's) cost when threads meet on them.
void BM_PostAndDrainOwnCenter(benchmark::State& state)
{
    if (state.thread_index() == 0)
        LNotification::SetPoolingEnabled(true);
    constexpr int Batch = 16;
    int64_t delivered = 0;
    {
        const std::u16string name = u"bench" + std::u16string(1, char16_t(u'0' + state.thread_index()));
        Setup setup(name.c_str(), false);
        int32_t block = 0;
        for (auto _ : state)
        {
            for (int i = 0; i < Batch; ++i)
                setup.center->Post(
                    LNotification::Create(setup.nid, RCPtr<LRefCountedObject>(new Progress(block++))));
            setup.center->Process(false);
        }
        delivered = setup.client->delivered.load();
    }
    if (delivered != int64_t(state.iterations()) * Batch)
        state.SkipWithError("not every notification was delivered");
    state.SetItemsProcessed(int64_t(state.iterations()) * Batch);
    if (state.thread_index() == 0)
        LNotification::SetPoolingEnabled(false);
}
BENCHMARK(BM_PostAndDrainOwnCenter)->Threads(1)->Threads(4)->UseRealTime();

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
            threads.emplace_back([&] {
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
                    setup.center->Post(LNotification::Create(setup.nid, RCPtr<LRefCountedObject>(new Progress(i))));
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
