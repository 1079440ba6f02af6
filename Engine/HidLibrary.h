#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct hid_device_;
struct hid_device_info;

// The hidapi functions the engine uses, bound by name from a library loaded at run time (the
// system's libhidapi-hidraw, or the library named by FLASHWRIGHT_HID_LIBRARY). A bound library
// stays loaded until the process ends.
class HidLibrary
{
public:
    using InitFn = int (*)();
    using EnumerateFn = hid_device_info* (*)(unsigned short vendorId, unsigned short productId);
    using FreeEnumerationFn = void (*)(hid_device_info* devices);
    using OpenPathFn = hid_device_* (*)(const char* path);
    using WriteFn = int (*)(hid_device_* device, const unsigned char* data, size_t length);
    using ReadTimeoutFn = int (*)(hid_device_* device, unsigned char* data, size_t length, int milliseconds);
    using CloseFn = void (*)(hid_device_* device);

    // One present HID device as the enumeration lists it.
    struct DeviceInfo
    {
        std::string path;
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        uint16_t releaseNumber = 0;
        int32_t interfaceNumber = -1;
        // The serial number in UTF-8; empty when the device has none.
        std::string serial;
    };

    // The library the engine loads: FLASHWRIGHT_HID_LIBRARY when set and not empty, else the system's.
    static std::string DefaultPath();
    // The bound library at path, loading and binding it on first use (once per path and process).
    // Null when the library cannot be loaded, a function is missing, or hid_init fails; problem
    // then says why. A path (not a bare name the loader looks up in the system's folders) that
    // another local user could replace is refused before it is loaded: its code would run as us.
    static const HidLibrary* Bind(const std::string& path, std::string* problem = nullptr);

    // Every present HID device, in the library's enumeration order; false when the enumeration failed.
    bool Enumerate(std::vector<DeviceInfo>& out) const;

    InitFn init = nullptr;
    EnumerateFn enumerate = nullptr;
    FreeEnumerationFn freeEnumeration = nullptr;
    OpenPathFn openPath = nullptr;
    WriteFn write = nullptr;
    ReadTimeoutFn readTimeout = nullptr;
    CloseFn close = nullptr;
};
