// hidapi's C functions over the simulated controller, so that a program loading this library in place of
// libhidapi-hidraw talks to the simulator.
#include "Tools/FwSim/ScenarioParser.h"
#include "Tools/FwSim/Simulator.h"
#include "Tools/FwSim/SteadyClock.h"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

// Gives C linkage and default visibility, so these functions are exported even when the build
// hides symbols by default.
#define FWSIM_EXPORT extern "C" __attribute__((visibility("default")))

// Backs hidapi's opaque handle: the simulator connection plus the text hid_error returns for this
// device.
struct hid_device_
{
    // 0 means no connection; OpenPath treats an id of 0 from Open as failure.
    fwsim::ConnectionId id = 0;
    std::wstring error = L"Success";
};

namespace
{

constexpr size_t kMaxScenarioSize = 64 * 1024;

// One simulator serves every thread; it is created on first use.
fwsim::Simulator& Sim()
{
    // Never destroyed: a thread may still be using a device while the process exits.
    static fwsim::SteadyClock* clock = new fwsim::SteadyClock;
    static fwsim::Simulator* sim = new fwsim::Simulator(*clock);
    return *sim;
}

// Per thread, so that a thread reads the error of its own last call. Kept in a map rather than in
// thread_local storage: LeakSanitizer misreads the dynamic TLS of a library loaded with dlopen and
// stops the host program's leak check with a fatal error.
std::mutex errorMutex;
std::map<std::thread::id, std::wstring>& Errors()
{
    static auto* errors = new std::map<std::thread::id, std::wstring>();
    return *errors;
}

// The text stays valid until this thread's next call sets another one.
const wchar_t* GlobalError()
{
    std::lock_guard lock(errorMutex);
    // try_emplace leaves an existing message alone and gives a thread with no error yet "Success".
    // Map nodes do not move when other threads insert, so the returned pointer stays valid.
    const auto [entry, added] = Errors().try_emplace(std::this_thread::get_id(), L"Success");
    return entry->second.c_str();
}

std::mutex reportMutex;
std::string lastReported;

std::wstring Widen(const std::string& s)
{
    // When DecodeUtf8 yields nothing, each byte becomes one wchar_t.
    return fwsim::DecodeUtf8(s).value_or(std::wstring(s.begin(), s.end()));
}

void SetGlobalError(const std::string& message)
{
    // Converts before taking the lock, so that the lock is held only for the map update.
    std::wstring text = Widen(message);
    std::lock_guard lock(errorMutex);
    Errors()[std::this_thread::get_id()] = std::move(text);
}

// Tells the user on stderr; a repeated message only when asked, so that search retries do not flood it.
void Report(const std::string& message, bool repeat)
{
    SetGlobalError(message);
    std::lock_guard lock(reportMutex);
    // lastReported is shared by all threads, so two threads alternating messages both print.
    if (repeat || message != lastReported)
        std::fprintf(stderr, "%s\n", message.c_str());
    lastReported = message;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Reads one byte past the limit to detect oversize: a 65536-byte file loads, and a 65537-byte one
// is refused. A short read sets failbit, so only bad() counts as an error.
bool ReadScenario(const std::string& path, std::string& text, std::string& error)
{
    if (path.empty())
    {
        error = "fwsim: FWSIM_SCENARIO is not set; it must name the scenario file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "fwsim: cannot read the scenario " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string data(kMaxScenarioSize + 1, '\0');
    file.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (file.bad())
    {
        error = "fwsim: cannot read the scenario " + path;
        return false;
    }
    data.resize(static_cast<size_t>(file.gcount()));
    if (data.size() > kMaxScenarioSize)
    {
        error = "fwsim: the scenario " + path + " is larger than 64 KiB";
        return false;
    }
    text = std::move(data);
    return true;
}

using fwsim::Simulator;

bool LoadScenario(Simulator::LoadWhen when)
{
    // NoneLoaded keeps an already loaded scenario without reading the file again.
    if (when == Simulator::LoadWhen::NoneLoaded && Sim().IsLoaded())
        return true;
    const std::string path = Env("FWSIM_SCENARIO");
    // Always prints the error again on every failure; the other modes print it only when it
    // differs from the last message.
    const bool always = when == Simulator::LoadWhen::Always;
    std::string text;
    std::string error;
    if (!ReadScenario(path, text, error))
    {
        // The file is the truth: without one there is no device.
        if (when == Simulator::LoadWhen::NoneOrChanged)
            Sim().Unload();
        Report(error, always);
        return false;
    }
    // Either path is empty when its variable is unset.
    const fwsim::OutputFiles files{Env("FWSIM_TRANSCRIPT"), Env("FWSIM_FLASH_OUT")};
    if (!Sim().Load(path, text, files, error, when))
    {
        Report(error, always);
        return false;
    }
    return true;
}

// The copy is allocated with new[], matching the delete[] in hid_free_enumeration.
wchar_t* CopyWide(const std::wstring& s)
{
    auto* out = new wchar_t[s.size() + 1];
    std::wmemcpy(out, s.c_str(), s.size() + 1);
    return out;
}

hid_device* OpenPath(const std::string& path)
{
    std::string error;
    const fwsim::ConnectionId id = Sim().Open(path, error);
    if (id == 0)
    {
        // No handle exists yet, so the error goes to the calling thread's global text.
        SetGlobalError(error);
        return nullptr;
    }
    auto* dev = new hid_device_;
    dev->id = id;
    return dev;
}

} // namespace

FWSIM_EXPORT int hid_init(void)
{
    // Always reloads the scenario on each init, so edits to the file take effect.
    return LoadScenario(Simulator::LoadWhen::Always) ? 0 : -1;
}

FWSIM_EXPORT int hid_exit(void)
{
    // The simulator object stays alive; a later call loads a scenario again.
    Sim().Unload();
    return 0;
}

FWSIM_EXPORT struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    // NoneOrChanged also unloads when the file can no longer be read, so enumeration then finds no
    // device.
    if (!LoadScenario(Simulator::LoadWhen::NoneOrChanged))
        return nullptr;
    hid_device_info* head = nullptr;
    // tail points at the last next field, so devices are appended in the simulator's order.
    hid_device_info** tail = &head;
    for (const fwsim::ListedDevice& d : Sim().Enumerate(vendor_id, product_id))
    {
        auto* info = new hid_device_info{};
        info->path = new char[d.path.size() + 1];
        std::memcpy(info->path, d.path.c_str(), d.path.size() + 1);
        info->vendor_id = d.vendorId;
        info->product_id = d.productId;
        info->serial_number = CopyWide(d.serial);
        info->release_number = d.releaseNumber;
        info->manufacturer_string = CopyWide(d.manufacturer);
        info->product_string = CopyWide(d.product);
        info->usage_page = d.usagePage;
        info->usage = d.usage;
        info->interface_number = 0;
        info->bus_type = HID_API_BUS_USB;
        *tail = info;
        tail = &info->next;
    }
    // An empty result is still nullptr, but the thread's error now says why.
    if (!head)
        SetGlobalError("fwsim: no matching device");
    return head;
}

FWSIM_EXPORT void hid_free_enumeration(struct hid_device_info* devs)
{
    // Releases each node and its strings with the delete forms that hid_enumerate allocated them
    // with.
    while (devs)
    {
        hid_device_info* next = devs->next;
        delete[] devs->path;
        delete[] devs->serial_number;
        delete[] devs->manufacturer_string;
        delete[] devs->product_string;
        delete devs;
        devs = next;
    }
}

FWSIM_EXPORT hid_device* hid_open(unsigned short vendor_id, unsigned short product_id,
                                  const wchar_t* serial_number)
{
    if (!LoadScenario(Simulator::LoadWhen::NoneLoaded))
        return nullptr;
    for (const fwsim::ListedDevice& d : Sim().Present())
    {
        // A zero id acts as a wildcard, and a null serial matches any device; the first match in
        // Present() is opened.
        if ((vendor_id == 0 || vendor_id == d.vendorId) && (product_id == 0 || product_id == d.productId) &&
            (!serial_number || d.serial == serial_number))
            return OpenPath(d.path);
    }
    SetGlobalError("fwsim: no matching device");
    return nullptr;
}

FWSIM_EXPORT hid_device* hid_open_path(const char* path)
{
    if (!path)
    {
        SetGlobalError("fwsim: no path");
        return nullptr;
    }
    // Unlike hid_enumerate, this does not reload a changed scenario file.
    if (!LoadScenario(Simulator::LoadWhen::NoneLoaded))
        return nullptr;
    return OpenPath(path);
}

FWSIM_EXPORT int hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    if (!dev)
        return -1;
    std::string error;
    const int n = Sim().Write(dev->id, data, length, error);
    // The device's error text changes only on failure, so after a success it still shows the last
    // failure.
    if (n < 0)
        dev->error = Widen(error);
    return n;
}

FWSIM_EXPORT int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds)
{
    if (!dev)
        return -1;
    std::string error;
    const int n = Sim().Read(dev->id, data, length, milliseconds, error);
    if (n < 0)
        dev->error = Widen(error);
    return n;
}

FWSIM_EXPORT int hid_read(hid_device* dev, unsigned char* data, size_t length)
{
    // Passes -1, hidapi's value for waiting without a time limit.
    return hid_read_timeout(dev, data, length, -1);
}

FWSIM_EXPORT void hid_close(hid_device* dev)
{
    if (!dev)
        return;
    // The handle is freed, so the caller must not use dev afterwards.
    Sim().Close(dev->id);
    delete dev;
}

FWSIM_EXPORT const wchar_t* hid_error(hid_device* dev)
{
    // A null device gives the calling thread's global error.
    return dev ? dev->error.c_str() : GlobalError();
}
