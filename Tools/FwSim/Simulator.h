#pragma once

#include "Tools/FwSim/Clock.h"
#include "Tools/FwSim/Protocol.h"
#include "Tools/FwSim/Scenario.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fwsim
{

// One device as hid_enumerate lists it.
struct ListedDevice
{
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t releaseNumber = 0;
    std::wstring manufacturer;
    std::wstring product;
    std::wstring serial;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
};

// Files the simulator writes; an empty path writes nothing.
struct OutputFiles
{
    std::string transcript;
    std::string flash;
};

using ConnectionId = uint64_t;

// The simulated controller, its decoys and the open connections to them. Every member is thread-safe:
// one thread may enumerate while another exchanges reports.
class Simulator
{
public:
    explicit Simulator(Clock& clock);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    enum class LoadWhen
    {
        Always,
        NoneLoaded,
        NoneOrChanged, // none loaded, or another path or text than the loaded one
    };

    // Parses text (read from sourcePath) and makes it the device, fresh; connections to the old one fail
    // from then on. On failure the old scenario is gone too, and error says why. The condition is checked
    // under the same lock, so threads racing to load start one device.
    bool Load(const std::string& sourcePath, const std::string& text, const OutputFiles& files,
              std::string& error, LoadWhen when = LoadWhen::Always);
    // A listed device's path: "fwsim/<name>/vid_xxxx&pid_xxxx@<tag>", the tag naming the scenario
    // file (its resolved path), so that every program simulating one scenario sees the same paths.
    static std::string DevicePath(const std::string& scenarioPath, const std::string& name, uint16_t vendorId,
                                  uint16_t productId);
    // Saves the flash image and drops the scenario.
    void Unload();
    bool IsLoaded() const;

    // One hid_enumerate: counts it, then lists the present devices matching the ids (0 matches any).
    std::vector<ListedDevice> Enumerate(uint16_t vendorId, uint16_t productId);
    // The present devices without counting an enumeration.
    std::vector<ListedDevice> Present() const;

    // 0 when the path names no present device that can be opened (error says why).
    ConnectionId Open(const std::string& path, std::string& error);
    void Close(ConnectionId id);
    // hid_write: the number of bytes taken, or -1.
    int Write(ConnectionId id, const uint8_t* data, size_t length, std::string& error);
    // hid_read_timeout: the reply's length, 0 when none came within timeoutMs (-1: no limit), or -1.
    int Read(ConnectionId id, uint8_t* data, size_t length, int timeoutMs, std::string& error);

private:
    struct Pending
    {
        InputReport report;
        Clock::TimePoint readyAt;
    };
    struct Connection
    {
        std::deque<Pending> pending;
        bool dead = false;
        std::string deadReason;
    };

    bool ControllerPresentLocked() const;
    std::vector<ListedDevice> PresentLocked() const;
    const Fault* MatchFaultLocked(const CommandRef& command);
    void DropConnectionsLocked(const std::string& reason);
    void DisconnectLocked(const Fault& fault);
    void SaveFlashLocked();
    void TranscriptLocked(const uint8_t* written, size_t length, const InputReport* reply,
                          const std::string& note);
    void UnloadLocked();

    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;

    bool m_loaded = false;
    std::string m_sourcePath;
    std::string m_sourceText;
    Scenario m_scenario;
    std::unique_ptr<Protocol> m_protocol;
    OutputFiles m_files;
    std::FILE* m_transcript = nullptr;

    Mode m_mode = Mode::Update;
    uint64_t m_enumerations = 0;
    bool m_connected = true;
    bool m_goneForGood = false;
    uint32_t m_absentLeft = 0;
    std::vector<uint32_t> m_faultHits;

    std::map<ConnectionId, Connection> m_connections;
    ConnectionId m_nextId = 1;
};

} // namespace fwsim
