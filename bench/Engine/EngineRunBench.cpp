// A whole update run through the engine against the simulated controller, next to a bare loop
// that writes and reads the same reports through the same library. "per_block" is the time of
// one block; with latency, "latency_sum" is the least a run can take. The CPU column counts the
// whole process (the engine works on a worker thread of its own). Goal, printed at the end from the
// medians of repetitions run in turn: the engine's per-block time at most 1.25x the bare loop's
// without latency.
#include "tests/Support/BenchMedians.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <hidapi/hidapi.h>
#include <unistd.h>

#include "Engine/DulcevoHIDEngine.h"
#include "Tools/FwSim/Scenario.h"
#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/Notification/NotificationCenterManager.h"

namespace
{

constexpr uint16_t kVid = 0x1209;
constexpr uint16_t kPid = 0x0055;

struct Setup
{
    std::string dir;
    std::string image;
};

// Removes a run's folder (its scenario and its image) when the benchmark function returns.
struct RemoveOnReturn
{
    ~RemoveOnReturn()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

Setup Prepare(size_t imageSize, uint32_t latencyMs)
{
    char pattern[] = "/tmp/fw_engine_bench_XXXXXX";
    Setup setup{mkdtemp(pattern), {}};
    fwsim::Scenario scenario;
    scenario.vendorId = kVid;
    scenario.productId = kPid;
    scenario.latencyMs = latencyMs;
    fwsim::WriteScenarioFile(setup.dir + "/scenario", scenario);
    setenv("FLASHWRIGHT_HID_LIBRARY", FW_FWSIM_LIBRARY, 1);
    setenv("FWSIM_SCENARIO", (setup.dir + "/scenario").c_str(), 1);
    unsetenv("FWSIM_TRANSCRIPT");
    unsetenv("FWSIM_FLASH_OUT");
    setup.image = setup.dir + "/image.bin";
    std::vector<char> bytes(imageSize);
    for (size_t i = 0; i < imageSize; ++i)
        bytes[i] = char(i * 7);
    std::ofstream(setup.image, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return setup;
}

// How the user-interface side treats the queue while a run goes.
enum class Draining
{
    EveryMillisecond, // a window's loop, which keeps the queue short
    Never,            // nobody drains until the run has ended
};

void EngineRun(benchmark::State& state, size_t imageSize, uint32_t latencyMs, Draining draining)
{
    const Setup setup = Prepare(imageSize, latencyMs);
    const RemoveOnReturn removal{setup.dir};
    VX::RCPtr<LDulcevoHIDEngine> engine(new LDulcevoHIDEngine());
    if (VX::FAILED(engine->Initialize(VX::String())))
    {
        state.SkipWithError("the simulated controller cannot be loaded");
        return;
    }
    VX::Array<LUpdateEngineInterface::DeviceDefinition> definitions;
    definitions.Add({kVid, kPid, kVid, kPid});
    engine->SetDeviceDefinitions(definitions);
    engine->SetFirmwareFile(VX::String(setup.image.c_str()));
    const VX::RCPtr<VX::LNotificationCenter> center = VX::LNotificationCenterManager::GetApplicationCenter();
    for (auto _ : state)
    {
        state.PauseTiming();
        engine->RefreshDevices();
        center->Flush();
        state.ResumeTiming();
        if (VX::FAILED(engine->StartUpdate()))
        {
            state.SkipWithError("the update did not start");
            break;
        }
        if (draining == Draining::EveryMillisecond)
        {
            // This thread plays the user-interface thread, which keeps the queue short while a run goes.
            while (VX::FAILED(engine->WaitForUpdate(1)))
                center->Process(false);
        }
        else
        {
            engine->WaitForUpdate(0xFFFFFFFFu);
            state.counters["queued_at_end"] = center->GetCount();
        }
        if (engine->GetUpdateResult(true) != LUpdateEngineInterface::UpdateResultSucceeded)
        {
            state.SkipWithError("the run did not succeed");
            break;
        }
    }
    center->Flush();
    const double blocks = double((imageSize + 15) / 16);
    state.counters["per_block"] = benchmark::Counter(blocks, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
    // One reply delay for each block and for BeginUpdate, QueryVersion and FinishUpdate.
    state.counters["latency_sum_s"] = (blocks + 3) * latencyMs / 1000.0;
}

// How the bare loop pairs a reply with its request.
enum class Pairing
{
    TakeTheNextReply,    // whatever comes next is the reply
    ReadAwayQueuedFirst, // a zero time-out read empties the input before each request, as the engine does
};

// The same reports as a run, written and read straight through the library.
void BareLoop(benchmark::State& state, size_t imageSize, uint32_t latencyMs,
              Pairing pairing = Pairing::TakeTheNextReply)
{
    const Setup setup = Prepare(imageSize, latencyMs);
    const RemoveOnReturn removal{setup.dir};
    void* library = dlopen(FW_FWSIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto init = reinterpret_cast<int (*)()>(dlsym(library, "hid_init"));
    auto open = reinterpret_cast<hid_device* (*)(unsigned short, unsigned short, const wchar_t*)>(
        dlsym(library, "hid_open"));
    auto write =
        reinterpret_cast<int (*)(hid_device*, const unsigned char*, size_t)>(dlsym(library, "hid_write"));
    auto read = reinterpret_cast<int (*)(hid_device*, unsigned char*, size_t, int)>(
        dlsym(library, "hid_read_timeout"));
    auto close = reinterpret_cast<void (*)(hid_device*)>(dlsym(library, "hid_close"));
    if (!init || !open || !write || !read || !close || init() != 0)
    {
        state.SkipWithError("the simulated controller cannot be loaded");
        return;
    }
    std::vector<uint8_t> image(imageSize);
    for (size_t i = 0; i < imageSize; ++i)
        image[i] = uint8_t(i * 7);
    auto exchange = [&](hid_device* device, const uint8_t* packet)
    {
        uint8_t report[65] = {};
        std::memcpy(report + 1, packet, 32);
        uint8_t reply[64];
        if (pairing == Pairing::ReadAwayQueuedFirst && read(device, reply, 64, 0) != 0)
            return false;
        return write(device, report, 65) == 65 && read(device, reply, 64, 5000) > 0;
    };
    for (auto _ : state)
    {
        hid_device* device = open(kVid, kPid, nullptr);
        uint8_t packet[32];
        LDulcevoHIDEngine::BuildCommandPacket(0xC1, packet);
        bool ok = device && exchange(device, packet);
        for (size_t offset = 0; ok && offset < imageSize; offset += 16)
        {
            LDulcevoHIDEngine::BuildWriteBlockPacket(image.data() + offset, uint32_t(offset), packet);
            ok = exchange(device, packet);
        }
        LDulcevoHIDEngine::BuildCommandPacket(0xC4, packet);
        ok = ok && exchange(device, packet);
        LDulcevoHIDEngine::BuildCommandPacket(0xC3, packet);
        ok = ok && exchange(device, packet);
        if (device)
            close(device);
        if (!ok)
        {
            state.SkipWithError("an exchange failed");
            break;
        }
    }
    const double blocks = double((imageSize + 15) / 16);
    state.counters["per_block"] = benchmark::Counter(blocks, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
    state.counters["latency_sum_s"] = (blocks + 3) * latencyMs / 1000.0;
}

constexpr size_t kOneMiB = 1 << 20;
// 65536 blocks at 1 ms each would take over a minute per run: the latency case uses 1024 blocks.
constexpr size_t kLatencyImage = 16 << 10;
// The runs without latency that the verdict compares, repeated in turn with the others.
constexpr int kRepetitions = 9;

BENCHMARK_CAPTURE(EngineRun, one_mib_no_latency, kOneMiB, 0, Draining::EveryMillisecond)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(EngineRun, one_mib_no_latency_nobody_drains, kOneMiB, 0, Draining::Never)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BareLoop, one_mib_no_latency, kOneMiB, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions);
// The floor of the engine's pairing: one more read per request, which returns at once.
BENCHMARK_CAPTURE(BareLoop, one_mib_no_latency_reads_away_first, kOneMiB, 0, Pairing::ReadAwayQueuedFirst)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(EngineRun, sixteen_kib_1ms_latency, kLatencyImage, 1, Draining::EveryMillisecond)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BareLoop, sixteen_kib_1ms_latency, kLatencyImage, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    TestSupport::BenchMedians medians;
    if (!medians.RunAll(argc, argv))
        return 1;

    const double blocks = double(kOneMiB / 16);
    // Nanoseconds: the counter is in seconds, the CPU time of the whole process per iteration in ns.
    const auto perBlock = [&](const char* name)
    { return BenchSupport::Scaled(medians.Counter(name, "per_block"), 1e9); };
    const auto cpuPerBlock = [&](const char* name)
    { return BenchSupport::Scaled(medians.Cpu(name), 1.0 / blocks); };
    std::printf("\n%s at the end\nOne block (16 bytes) without latency, medians of %d repetitions in turn "
                "(ranges), wall time and the process's CPU time, ns:\n",
                BenchSupport::Machine().c_str(), kRepetitions);
    const char* names[] = {"EngineRun/one_mib_no_latency", "EngineRun/one_mib_no_latency_nobody_drains",
                           "BareLoop/one_mib_no_latency", "BareLoop/one_mib_no_latency_reads_away_first"};
    for (const char* name : names)
        std::printf("  %-46s %s, CPU %s\n", name, perBlock(name).Text("%.0f").c_str(),
                    cpuPerBlock(name).Text("%.0f").c_str());
    const BenchSupport::Summary ratio = BenchSupport::Ratio(perBlock(names[0]), perBlock(names[2]));
    const BenchSupport::Summary cpuRatio = BenchSupport::Ratio(cpuPerBlock(names[0]), cpuPerBlock(names[2]));
    const BenchSupport::Summary floorRatio = BenchSupport::Ratio(perBlock(names[0]), perBlock(names[3]));
    std::printf("  the engine against the bare loop: %s (95%% interval %s; CPU %s)   goal <= 1.25x: %s\n",
                ratio.Text("%.2f").c_str(), ratio.IntervalText().c_str(), cpuRatio.Text("%.2f").c_str(),
                BenchSupport::Verdict(ratio, 1.25, true).c_str());
    std::printf("  the engine against the bare loop that reads away first: %s (95%% interval %s)\n",
                floorRatio.Text("%.2f").c_str(), floorRatio.IntervalText().c_str());
    return 0;
}
