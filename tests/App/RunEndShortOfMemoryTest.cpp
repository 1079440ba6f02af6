// The end of a run when nothing more can be allocated: the engine's worker runs out of memory
// during the run, and from then on every allocation on that thread fails. The run's end must
// still reach the screen (its completion notice) and the exit guard (the application may end),
// with the cause kept: out of memory, and whether the controller was written.
#include "App/Application.h"
#include "Engine/RunFailure.h"
#include "Engine/UpdateEngine.h"
#include "ProgramRunner.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/System/DebugOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

namespace
{
// The allocation seam: while set, every allocation made through operator new on this thread
// fails, as when the address space is used up. The sanitizers' runtimes own operator new: there
// the run still ends by running out of memory, but later allocations do not fail.
thread_local bool t_refuseAllocations = false;
} // namespace

#ifndef FW_SANITIZED_BUILD
void* operator new(std::size_t size)
{
    if (t_refuseAllocations)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#endif

using namespace VX;
using Engine = LUpdateEngineInterface;

namespace
{

// The program's engine with a controller in update mode and an image of known version, whose run
// runs out of memory: after the first block (written) or before anything was sent.
class ShortOfMemoryEngine : public LUpdateEngine
{
public:
    bool writesFirst = true;

    VXRESULT Initialize(const String) override { return S_OK; }
    VXRESULT RefreshDevices() override
    {
        SetDeviceState(DeviceStateInUpdateMode);
        return S_OK;
    }
    VXRESULT SetFirmwareFile(const String path) override
    {
        m_firmwareFilePath = path;
        m_firmwareImage = std::make_shared<const ImageBytes>(4096, uint8_t(0x5A));
        m_firmwareVersion = FirmwareVersion{1, 10, 0, 0, u"1.10"};
        SetFirmwareFileState(FirmwareFileStateVersionKnown);
        return S_OK;
    }
    bool IsFirmwareFileNewer() override { return true; }

protected:
    VXRESULT RunUpdate() override
    {
        if (writesFirst)
        {
            NoteControllerWritten();
            ReportProgress(4096, 16);
        }
        // From here on nothing can be allocated on this thread until the run has ended.
        t_refuseAllocations = true;
        throw std::bad_alloc();
    }
    void EndRunThatThrew(const char* reason, bool outOfMemory) noexcept override
    {
        LUpdateEngine::EndRunThatThrew(reason, outOfMemory);
        t_refuseAllocations = false;
    }
};

// Counts the completion notices that reach the application center, and how they ended.
class CompletionListener : public LNotificationClient
{
public:
    int completions = 0;
    bool succeeded = true;
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        ++completions;
        if (const auto* data =
                dynamic_cast<const LFirmwareUpdateCompletedNotificationData*>(notification->data.Get()))
            succeeded = data->success;
        return S_OK;
    }
};

class EngineApplication : public LApplication
{
public:
    EngineApplication(const String& commandLine, RCPtr<ShortOfMemoryEngine> engine)
        : LApplication(RCPtr<LRefCountedObject>(), RCPtr<LRefCountedObject>(), commandLine,
                       String(PREFWARDEN_LIBRARY_DIR)),
          m_engine(std::move(engine))
    {
    }

protected:
    RCPtr<LUpdateProcessor> CreateUpdateProcessor() override
    {
        return RCPtr<LUpdateProcessor>(
            new LUpdateProcessor(RCPtr<Engine>(m_engine.Get()), String(u"/opt/fw")));
    }
    void OpenWindowRoad() override {}
    bool OpenDisplay(std::string&) override { return true; }

private:
    RCPtr<ShortOfMemoryEngine> m_engine;
};

class RunEndShortOfMemory : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("VX_COMMON_APPDATA", m_temp.File("common").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_temp.File("config").c_str(), 1);
        ExitStatus = 0;
        // The engine's log is on, as with -DEBUG_CONSOLE: its lines need memory too (sent to the
        // discard port, read by nobody).
        DebugOutput::SetUdpTarget("127.0.0.1", 9);
    }
    void TearDown() override
    {
        DebugOutput::Reset();
        ExitStatus = 0;
    }

    apptest::TempFolder m_temp;
};

// The application's exit guard lets the program end once the run has ended, the screen gets the
// run's completion (failed), and the cause is kept as out of memory, with whether anything was
// written.
TEST_F(RunEndShortOfMemory, TheEndReachesTheScreenAndTheExitGuard)
{
    for (const bool written : {true, false})
    {
        SCOPED_TRACE(written ? "after a block" : "before anything was sent");
        const RCPtr<ShortOfMemoryEngine> engine(new ShortOfMemoryEngine());
        engine->writesFirst = written;
        const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
        ASSERT_TRUE(center);
        const RCPtr<CompletionListener> listener(new CompletionListener());
        listener->Register(center.Get(), NID_FIRMWARE_UPDATE_COMPLETED);
        const RCPtr<EngineApplication> app(
            new EngineApplication(String(u"flashwright -SILENT_IF_UPDATE_NOT_NEEDED "
                                         u"-START_UPDATE_AUTOMATICALLY -ABSOLUTE_FIRMWARE_FILE_PATH=/x.bin"),
                                  engine));
        ASSERT_EQ(S_OK, app->RunApplicationStartup());
        // The window is up: the automatic update begins.
        app->OnLoopReady();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!app->CanExit() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(app->CanExit()) << "the exit guard still holds the program after the run ended";
        EXPECT_EQ(Engine::UpdateResultFailed, engine->GetUpdateResult(false));
        EXPECT_EQ(Engine::DeviceStateDeviceFailed, engine->GetDeviceState());
        center->Process(false);
        EXPECT_EQ(1, listener->completions) << "the screen never learns that the run ended";
        EXPECT_FALSE(listener->succeeded);
        const RunEnd end = engine->GetLastRunEnd();
        EXPECT_EQ(RunFailure::Cause::OutOfMemory, end.cause);
        EXPECT_EQ(written, end.controllerWritten);
        // The whole record as the silent road reads it, its texts left out if they could not be kept.
        const RunFailure failure = engine->GetLastRunFailure();
        EXPECT_EQ(RunFailure::Cause::OutOfMemory, failure.cause);
        EXPECT_EQ("the program ran out of memory", failure.Describe());
        app->RunApplicationShutdown();
        listener->UnregisterAll();
    }
}

// What the end needs is made before the run begins: a start that cannot have it is refused, and
// the controller is left as it was.
TEST_F(RunEndShortOfMemory, StartThatCannotAllocateItsEndIsRefused)
{
#ifdef FW_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' runtimes own operator new: no allocation can be made to fail";
#endif
    const RCPtr<ShortOfMemoryEngine> engine(new ShortOfMemoryEngine());
    engine->SetFirmwareFile(String(u"/x.bin"));
    engine->RefreshDevices();
    ASSERT_EQ(S_OK, engine->StartWorker());
    t_refuseAllocations = true;
    const VXRESULT started = engine->StartUpdate();
    t_refuseAllocations = false;
    EXPECT_EQ(E_OUTOFMEMORY, started);
    EXPECT_EQ(Engine::DeviceStateInUpdateMode, engine->GetDeviceState());
    EXPECT_EQ(S_OK, engine->WaitForUpdate(0)) << "a run was handed over";
    EXPECT_EQ(Engine::UpdateResultNone, engine->GetUpdateResult(false));
}

} // namespace
