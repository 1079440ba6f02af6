/*
 * Simulates the HID controller a scenario describes, behind hidapi-style calls. Load parses a
 * scenario and builds its protocol, and Enumerate and Present list decoys and the controller. Open
 * gives out connection ids for the controller's path only. Write sends each output report through
 * the fault table to the protocol and queues the reply, and Read returns queued replies once they
 * are due, waiting on the injected clock. One mutex guards all state, and m_changed is notified
 * whenever replies are queued or connections change, which wakes blocked readers. The flash image
 * is saved on close, disconnect, end of update and unload.
 */
#include "Tools/FwSim/Simulator.h"

#include "Tools/FwSim/ScenarioParser.h"
#include "VXFramework/Utilities/Storage/Hex.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace fwsim
{
namespace
{

constexpr size_t kOutputReportSize = 65; // report id 0 and 64 bytes
constexpr uint16_t kVendorUsagePage = 0xFF00;
constexpr uint16_t kGenericDesktopPage = 0x01;
constexpr uint16_t kKeyboardUsage = 0x06;

// Names the scenario file: two programs that simulate the same scenario see the same device
// paths, and simulations of other scenarios (tests running side by side) other ones.
std::string ScenarioTag(const std::string& scenarioPath)
{
    // Resolving the path makes different spellings of the same file give one tag. When realpath
    // fails, for example because the file is missing, the path is hashed as given.
    char* resolved = ::realpath(scenarioPath.c_str(), nullptr);
    const std::string path = resolved ? std::string(resolved) : scenarioPath;
    std::free(resolved);
    // 32-bit FNV-1a: 2166136261 is its offset basis and 16777619 its prime, and the result is
    // printed as eight hex digits.
    uint32_t hash = 2166136261u;
    for (const unsigned char c : path)
    {
        hash ^= c;
        hash *= 16777619u;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", hash);
    return buffer;
}

// Busy for this much of the calling thread's CPU time, however fast the machine runs it.
void SpendCpu(std::chrono::microseconds amount)
{
    // The thread CPU-time clock ignores time the thread spends blocked or descheduled, so the spin
    // always burns the full amount of real work.
    const auto now = []
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto until = now() + amount;
    while (now() < until)
    {
    }
}

} // namespace

// The clock is held by reference and must outlive the simulator.
Simulator::Simulator(Clock& clock) : m_clock(clock) {}

Simulator::~Simulator()
{
    // Unloading under the lock saves any pending flash and marks every open connection dead.
    std::lock_guard lock(m_mutex);
    UnloadLocked();
}

std::string Simulator::DevicePath(const std::string& scenarioPath, const std::string& name, uint16_t vendorId,
                                  uint16_t productId)
{
    char buffer[64];
    // With name "controller", vendor 0x1234 and product 0x5678 the path is
    // "fwsim/controller/vid_1234&pid_5678@" plus the tag. Open relies on the "fwsim/controller/"
    // prefix, and the ids in the path give the controller a different path in normal mode.
    std::snprintf(buffer, sizeof buffer, "/vid_%04x&pid_%04x@", vendorId, productId);
    return "fwsim/" + name + buffer + ScenarioTag(scenarioPath);
}

bool Simulator::Load(const std::string& sourcePath, const std::string& text, const OutputFiles& files,
                     std::string& error, LoadWhen when)
{
    Scenario scenario;
    std::string parseError;
    // Parsed before the lock is taken, so reading a large file does not hold up other threads.
    const bool parsed = ParseScenario(text, scenario, parseError);

    std::lock_guard lock(m_mutex);
    // NoneLoaded keeps any scenario already loaded, and NoneOrChanged keeps it only when both path
    // and text match. In either case the call reports success and leaves error untouched.
    if (m_loaded && (when == LoadWhen::NoneLoaded ||
                     (when == LoadWhen::NoneOrChanged && m_sourcePath == sourcePath && m_sourceText == text)))
        return true;
    // The old scenario is unloaded even when the new text failed to parse, so a failed load leaves
    // nothing loaded.
    UnloadLocked();
    if (!parsed)
    {
        error = "fwsim: scenario " + sourcePath + ": " + parseError;
        return false;
    }
    if (!files.transcript.empty())
    {
        // Mode "w" truncates, so each load starts a fresh transcript. If opening fails, m_loaded
        // stays false.
        m_transcript = std::fopen(files.transcript.c_str(), "w");
        if (!m_transcript)
        {
            error = "fwsim: cannot write the transcript " + files.transcript + ": " + std::strerror(errno);
            return false;
        }
    }
    m_loaded = true;
    m_sourcePath = sourcePath;
    m_sourceText = text;
    m_scenario = std::move(scenario);
    m_protocol = CreateProtocol(m_scenario);
    m_files = files;
    m_mode = m_scenario.mode;
    m_enumerations = 0;
    m_connected = true;
    m_goneForGood = false;
    m_absentLeft = 0;
    // One hit counter per fault line, reset to zero, so occurrences count from this load.
    m_faultHits.assign(m_scenario.faults.size(), 0);
    return true;
}

void Simulator::Unload()
{
    std::lock_guard lock(m_mutex);
    UnloadLocked();
}

void Simulator::UnloadLocked()
{
    // The flash is saved before m_protocol is reset, because SaveFlashLocked reads through it; the
    // m_loaded guard keeps it from touching a missing protocol.
    if (m_loaded)
        SaveFlashLocked();
    // Connections are marked dead rather than erased, so their holders get errors, and replies
    // already queued stay readable.
    DropConnectionsLocked("fwsim: the scenario was unloaded");
    if (m_transcript)
        std::fclose(m_transcript);
    m_transcript = nullptr;
    m_loaded = false;
    m_protocol.reset();
    m_sourcePath.clear();
    m_sourceText.clear();
}

bool Simulator::IsLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

bool Simulator::ControllerPresentLocked() const
{
    // Plugged in just before the appear_at-th enumeration; 1 means from the start.
    const bool pluggedIn = m_scenario.appearAt <= 1 || m_enumerations >= m_scenario.appearAt;
    // Enumerate counts a call before listing, so appearAt 3 first lists the controller on the
    // third Enumerate; Present neither counts nor reconnects.
    return m_loaded && m_scenario.present && pluggedIn && m_connected;
}

std::vector<ListedDevice> Simulator::PresentLocked() const
{
    std::vector<ListedDevice> out;
    if (!m_loaded)
        return out;
    for (size_t i = 0; i < m_scenario.decoys.size(); ++i)
    {
        const Decoy& d = m_scenario.decoys[i];
        ListedDevice dev;
        // Decoys come first in scenario order as decoy0, decoy1 and so on, with keyboard usage, so
        // a caller must pick the controller by its ids or usage page.
        dev.path = DevicePath(m_sourcePath, "decoy" + std::to_string(i), d.vendorId, d.productId);
        dev.vendorId = d.vendorId;
        dev.productId = d.productId;
        dev.product = L"Keyboard";
        dev.usagePage = kGenericDesktopPage;
        dev.usage = kKeyboardUsage;
        out.push_back(std::move(dev));
    }
    if (ControllerPresentLocked())
    {
        ListedDevice dev;
        const bool update = m_mode == Mode::Update;
        // The listed ids follow the current mode.
        dev.vendorId = update ? m_scenario.vendorId : m_scenario.normalVendorId;
        dev.productId = update ? m_scenario.productId : m_scenario.normalProductId;
        dev.path = DevicePath(m_sourcePath, "controller", dev.vendorId, dev.productId);
        dev.releaseNumber = m_scenario.releaseNumber;
        // The parser has checked the texts.
        dev.manufacturer = DecodeUtf8(m_scenario.manufacturer).value_or(L"");
        dev.product = DecodeUtf8(m_scenario.product).value_or(L"");
        dev.serial = DecodeUtf8(m_scenario.serial).value_or(L"");
        dev.usagePage = kVendorUsagePage;
        dev.usage = 1;
        out.push_back(std::move(dev));
    }
    return out;
}

std::vector<ListedDevice> Simulator::Enumerate(uint16_t vendorId, uint16_t productId)
{
    std::lock_guard lock(m_mutex);
    if (!m_loaded)
        return {};
    ++m_enumerations;
    // With absentFor 2, the first two enumerations after a disconnect take m_absentLeft from 2 to
    // 1 to 0 and miss the device; the third reconnects it in update mode and lists it.
    if (!m_connected && !m_goneForGood)
    {
        if (m_absentLeft > 0)
            --m_absentLeft;
        else
        {
            // Back on the bus, in its boot loader.
            m_connected = true;
            m_mode = Mode::Update;
        }
    }
    std::vector<ListedDevice> all = PresentLocked();
    std::vector<ListedDevice> out;
    // A 0 in either filter matches every device.
    for (ListedDevice& d : all)
        if ((vendorId == 0 || vendorId == d.vendorId) && (productId == 0 || productId == d.productId))
            out.push_back(std::move(d));
    return out;
}

std::vector<ListedDevice> Simulator::Present() const
{
    std::lock_guard lock(m_mutex);
    return PresentLocked();
}

ConnectionId Simulator::Open(const std::string& path, std::string& error)
{
    std::lock_guard lock(m_mutex);
    if (!m_loaded)
    {
        error = "fwsim: no scenario loaded";
        return 0;
    }
    // A path opens only while its device is listed right now, so an old path from before a mode
    // change is refused. Decoys are found but always refused.
    for (const ListedDevice& d : PresentLocked())
    {
        if (d.path != path)
            continue;
        if (path.rfind("fwsim/controller/", 0) != 0)
        {
            error = "fwsim: permission denied for " + path;
            return 0;
        }
        // A returned id of 0 signals failure, so successful ids are never 0. The new connection
        // starts with an empty reply queue.
        const ConnectionId id = m_nextId++;
        m_connections[id];
        return id;
    }
    error = "fwsim: no such device " + path;
    return 0;
}

void Simulator::Close(ConnectionId id)
{
    std::lock_guard lock(m_mutex);
    // Erasing first means a Read blocked on this id wakes, finds the id gone, and returns an
    // error.
    m_connections.erase(id);
    if (m_loaded)
        SaveFlashLocked();
    m_changed.notify_all();
}

const Fault* Simulator::MatchFaultLocked(const CommandRef& command)
{
    const Fault* applied = nullptr;
    for (size_t i = 0; i < m_scenario.faults.size(); ++i)
    {
        const Fault& f = m_scenario.faults[i];
        // A fault with block -1 matches every command of its kind.
        if (f.command != command.command || (f.block >= 0 && f.block != command.block))
            continue;
        // Every line counts the commands it matches, whether or not an earlier line applied.
        const uint32_t hit = ++m_faultHits[i];
        // The first matching line in file order applies. With "block#2 no-reply" above "block
        // wrong-reply 0x05", the first block gets the wrong reply and the second gets no reply;
        // the count of the second line still reaches 2.
        if (!applied && (f.occurrence == 0 || f.occurrence == hit))
            applied = &f;
    }
    return applied;
}

int Simulator::Write(ConnectionId id, const uint8_t* data, size_t length, std::string& error)
{
    uint32_t workUs = 0;
    {
        std::lock_guard lock(m_mutex);
        workUs = m_scenario.workUs;
    }
    // Spent outside the lock: a reader on another thread is not held up by it.
    if (workUs != 0)
        SpendCpu(std::chrono::microseconds(workUs));
    // The connection is looked up only after the spin, so a Close or unload that happened during
    // it is seen.
    std::lock_guard lock(m_mutex);
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
    {
        error = "fwsim: not an open device";
        return -1;
    }
    Connection& conn = it->second;
    if (conn.dead)
    {
        error = conn.deadReason;
        return -1;
    }
    // The report id byte is checked and then dropped; the protocol sees only the bytes after it.
    if (!data || length != kOutputReportSize || data[0] != 0)
    {
        TranscriptLocked(data, data ? length : 0, nullptr, "refused: expected 65 bytes with report id 0");
        error = "fwsim: expected a 65-byte output report with report id 0";
        return -1;
    }

    OutputPacket packet;
    std::copy_n(data + 1, packet.size(), packet.begin());
    if (m_mode != Mode::Update)
    {
        // In normal mode the report is taken as fully written but gets no reply, and no fault is
        // counted.
        TranscriptLocked(data, length, nullptr, "ignored: normal mode");
        return static_cast<int>(length);
    }

    // A report the protocol does not recognize matches no fault but still goes to Handle.
    const std::optional<CommandRef> command = m_protocol->Identify(packet);
    const Fault* fault = command ? MatchFaultLocked(*command) : nullptr;
    const std::string faultNote =
        fault ? "fault " + std::string(names::NameOf(names::kKinds, fault->kind)) : "";
    // These three faults act before Handle, so the protocol never sees the report.
    if (fault && fault->kind == FaultKind::WriteFails)
    {
        TranscriptLocked(data, length, nullptr, faultNote);
        error = "fwsim: write failed";
        return -1;
    }
    if (fault && fault->kind == FaultKind::ShortWrite)
    {
        TranscriptLocked(data, length, nullptr, faultNote);
        // For a 65-byte report this returns 32.
        return static_cast<int>(length / 2);
    }
    if (fault && fault->kind == FaultKind::Disconnect)
    {
        TranscriptLocked(data, length, nullptr, faultNote);
        DisconnectLocked(*fault);
        // DropConnectionsLocked has just set this reason on the writing connection as well.
        error = conn.deadReason;
        return -1;
    }

    Outcome outcome = m_protocol->Handle(packet);
    std::string note = outcome.note;
    if (fault)
        note = note.empty() ? faultNote : note + "; " + faultNote;
    // NoReply still runs the command; only its reply is dropped.
    if (fault && fault->kind == FaultKind::NoReply)
        outcome.answered = false;
    if (fault && fault->kind == FaultKind::WrongReply && outcome.answered)
        m_protocol->SetReplyCode(outcome.reply, fault->replyByte);

    if (outcome.answered)
    {
        // Without latency the reply is due at once (and the time is not asked for).
        const Clock::TimePoint readyAt =
            m_scenario.latencyMs == 0 ? Clock::TimePoint()
                                      : m_clock.Now() + std::chrono::milliseconds(m_scenario.latencyMs);
        conn.pending.push_back(Pending{outcome.reply, readyAt});
        if (fault && fault->kind == FaultKind::DuplicateReply)
            conn.pending.push_back(conn.pending.back());
        m_changed.notify_all();
    }
    // The transcript logs the reply after any wrong-reply change, and only once for a duplicate.
    TranscriptLocked(data, length, outcome.answered ? &outcome.reply : nullptr, note);

    if (outcome.endedUpdate)
    {
        SaveFlashLocked();
        // When afterFinish is Update, open connections stay usable after the update ends.
        if (m_scenario.afterFinish == Mode::Normal)
        {
            // The controller restarts into its normal firmware: it comes back under other ids.
            m_mode = Mode::Normal;
            // The mode change moves the controller to its normal ids and path, so callers must
            // enumerate and open again; queued replies stay readable.
            DropConnectionsLocked("fwsim: the device restarted");
        }
    }
    return static_cast<int>(length);
}

int Simulator::Read(ConnectionId id, uint8_t* data, size_t length, int timeoutMs, std::string& error)
{
    std::unique_lock lock(m_mutex);
    // Without latency every queued reply is due at once, and a read that finds none and may not
    // wait is over: neither needs the time, which costs more than the rest of a read.
    const bool repliesAreDue = m_scenario.latencyMs == 0;
    bool waited = false;
    Clock::TimePoint deadline{};
    for (;;)
    {
        const auto it = m_connections.find(id);
        if (it == m_connections.end())
        {
            error = "fwsim: not an open device";
            return -1;
        }
        Connection& conn = it->second;
        // A reply sent before the device went away can still be read.
        if (!conn.pending.empty() && (repliesAreDue || conn.pending.front().readyAt <= m_clock.Now()))
        {
            // A caller buffer shorter than the reply gets the first bytes and the rest is dropped.
            // A null data pointer simply discards the reply.
            const size_t n = std::min(length, conn.pending.front().report.size());
            if (data)
                std::copy_n(conn.pending.front().report.begin(), n, data);
            conn.pending.pop_front();
            return static_cast<int>(n);
        }
        // A dead connection reports its error only after every queued reply has been read.
        if (conn.pending.empty() && conn.dead)
        {
            error = conn.deadReason;
            return -1;
        }
        // A zero timeout is a poll that never waits and never asks the clock.
        if (timeoutMs == 0)
            return 0;
        const Clock::TimePoint now = m_clock.Now();
        // The deadline is set on the first pass only, so spurious or unrelated wakeups do not
        // extend it.
        if (!waited)
            deadline = now + std::chrono::milliseconds(std::max(timeoutMs, 0));
        waited = true;
        if (timeoutMs > 0 && now >= deadline)
            return 0;

        // With no timeout and an empty queue only a notify can help. Otherwise the read sleeps
        // until its deadline or the front reply's readyAt, whichever comes first.
        if (conn.pending.empty() && timeoutMs < 0)
            m_clock.Wait(lock, m_changed);
        else
        {
            Clock::TimePoint wake = timeoutMs < 0 ? Clock::TimePoint::max() : deadline;
            if (!conn.pending.empty())
                wake = std::min(wake, conn.pending.front().readyAt);
            m_clock.WaitUntil(lock, m_changed, wake);
        }
    }
}

void Simulator::DropConnectionsLocked(const std::string& reason)
{
    for (auto& [id, conn] : m_connections)
    {
        // The first reason is kept, so a later unload does not overwrite "disconnected" or
        // "restarted".
        if (!conn.dead)
        {
            conn.dead = true;
            conn.deadReason = reason;
        }
    }
    m_changed.notify_all();
}

void Simulator::DisconnectLocked(const Fault& fault)
{
    m_connected = false;
    // With absentFor 0, Enumerate never reconnects the device.
    m_goneForGood = fault.absentFor == 0;
    m_absentLeft = fault.absentFor;
    m_protocol->Interrupt();
    // Saved before the connections drop, so the image on disk matches the state at the moment the
    // device vanished.
    SaveFlashLocked();
    DropConnectionsLocked("fwsim: the device was disconnected");
}

void Simulator::SaveFlashLocked()
{
    FlashMemory& flash = m_protocol->Flash();
    // Skipped when there is no flash file, when nothing was ever written, or when nothing changed
    // since the last save.
    if (m_files.flash.empty() || !flash.written || !flash.dirty)
        return;
    std::FILE* f = std::fopen(m_files.flash.c_str(), "wb");
    bool ok = f != nullptr;
    if (f)
    {
        // The whole image is rewritten each time; an empty image gives an empty file.
        ok = flash.bytes.empty() ||
             std::fwrite(flash.bytes.data(), 1, flash.bytes.size(), f) == flash.bytes.size();
        ok = std::fclose(f) == 0 && ok;
    }
    // A failed write is only reported on stderr; no caller is told.
    if (!ok)
        std::fprintf(stderr, "fwsim: cannot write the flash image %s\n", m_files.flash.c_str());
    flash.dirty = false;
}

void Simulator::TranscriptLocked(const uint8_t* written, size_t length, const InputReport* reply,
                                 const std::string& note)
{
    if (!m_transcript)
        return;
    // Each line reads "W <written hex> R <reply hex or -> ! <note>", with the note part only when
    // there is one.
    std::string line = "W " + VX::HexBytes(written, length) + " R " +
                       (reply ? VX::HexBytes(reply->data(), reply->size()) : "-");
    if (!note.empty())
        line += " ! " + note;
    line += "\n";
    std::fputs(line.c_str(), m_transcript);
    // Flushed per line so the file is complete up to the last report at any moment.
    std::fflush(m_transcript);
}

} // namespace fwsim
