/*
 * Loads a hidapi library at run time and lists HID devices through it. Bind opens a library by
 * path with dlopen, resolves the seven functions used here and runs hid_init. It keeps the result
 * in a map guarded by a mutex, so each path is loaded once and its functions stay valid for the
 * life of the process. Enumerate lists every device with its ids, and with its serial number as
 * UTF-8.
 */
#include "Engine/HidLibrary.h"

#include "Engine/UpdateEngineInterface.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <dlfcn.h>
#include <hidapi/hidapi.h>

namespace
{

constexpr const char* kSystemLibrary = "libhidapi-hidraw.so.0";

std::mutex& BindLock()
{
    static std::mutex lock;
    return lock;
}

// Bound libraries by path; never unloaded, so their functions stay valid for the process.
std::map<std::string, std::unique_ptr<HidLibrary>>& BoundLibraries()
{
    // The map is made with new and never deleted, so it is not destroyed at exit and its libraries
    // stay bound.
    static auto* libraries = new std::map<std::string, std::unique_ptr<HidLibrary>>();
    return *libraries;
}

// A serial number as UTF-8; only an identity to compare, so a code point out of range is kept as '?'.
std::string SerialText(const wchar_t* wide)
{
    std::string out;
    // The length check comes before each code point, so the text stops after 256 bytes plus at
    // most one last sequence of up to four bytes. U+00E9 gives C3 A9; a surrogate or a value past
    // U+10FFFF gives '?'.
    for (; *wide && out.size() < 256; ++wide)
    {
        const uint32_t c = uint32_t(*wide);
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF))
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c >= 0x10000 && c < 0x110000)
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
            out += '?';
    }
    return out;
}

// Casts the symbol to the member's function type; a missing symbol gives false.
template <class F> bool Lookup(void* handle, const char* name, F& out)
{
    out = reinterpret_cast<F>(dlsym(handle, name));
    return out != nullptr;
}

} // namespace

std::string HidLibrary::DefaultPath()
{
    // FLASHWRIGHT_HID_LIBRARY chooses the library when it is set and non-empty; otherwise the
    // system library is loaded by name.
    const char* path = std::getenv("FLASHWRIGHT_HID_LIBRARY");
    return path && *path ? std::string(path) : std::string(kSystemLibrary);
}

const HidLibrary* HidLibrary::Bind(const std::string& path, std::string* problem)
{
    const auto fail = [&path, problem](const std::string& why) -> const HidLibrary*
    {
        if (problem)
            *problem = "the HID library " + path + " " + why;
        return nullptr;
    };
    std::lock_guard<std::mutex> guard(BindLock());
    auto& libraries = BoundLibraries();
    const auto found = libraries.find(path);
    // A path bound before is returned at once, without its checks being made again.
    if (found != libraries.end())
        return found->second.get();

    // Only a path containing a slash is checked before loading; a bare name is left to the
    // loader's search.
    if (path.find('/') != std::string::npos)
    {
        std::string untrusted;
        if (!LUpdateEngineInterface::IsBeyondOthersReach(path, untrusted))
            return fail("is not loaded: " + untrusted);
    }
    // RTLD_NOW resolves all of the library's symbols here, so a broken library fails at once
    // rather than at its first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* why = dlerror();
        return fail(std::string("cannot be loaded: ") + (why ? why : "no reason given"));
    }
    auto library = std::make_unique<HidLibrary>();
    const bool complete =
        Lookup(handle, "hid_init", library->init) && Lookup(handle, "hid_enumerate", library->enumerate) &&
        Lookup(handle, "hid_free_enumeration", library->freeEnumeration) &&
        Lookup(handle, "hid_open_path", library->openPath) && Lookup(handle, "hid_write", library->write) &&
        Lookup(handle, "hid_read_timeout", library->readTimeout) &&
        Lookup(handle, "hid_close", library->close);
    // A library that lacks a function or fails hid_init is closed and not stored, so a later Bind
    // tries it again.
    if (!complete || library->init() != 0)
    {
        dlclose(handle);
        return fail(complete ? "failed to start (hid_init)" : "lacks one of hidapi's functions");
    }
    const HidLibrary* bound = library.get();
    libraries.emplace(path, std::move(library));
    return bound;
}

bool HidLibrary::Enumerate(std::vector<DeviceInfo>& out) const
{
    out.clear();
    if (!enumerate || !freeEnumeration)
        return false;
    // 0 is hidapi's wildcard: list everything and let the caller match the ids.
    hid_device_info* devices = enumerate(0, 0);
    for (const hid_device_info* device = devices; device; device = device->next)
    {
        DeviceInfo info;
        info.path = device->path ? device->path : "";
        info.vendorId = device->vendor_id;
        info.productId = device->product_id;
        info.releaseNumber = device->release_number;
        info.interfaceNumber = device->interface_number;
        if (device->serial_number)
            info.serial = SerialText(device->serial_number);
        out.push_back(std::move(info));
    }
    // No devices gives an empty list and still returns true; false only means the functions are
    // missing.
    if (devices)
        freeEnumeration(devices);
    return true;
}
