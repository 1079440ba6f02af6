#pragma once

#include <string>

// One update per controller, whoever runs it: an advisory lock that every instance on the machine
// finds for a device whatever its environment (user, session, XDG_RUNTIME_DIR). For a device node
// (the hidraw node the HID library opens) the lock is taken on the node itself, through a
// descriptor of our own; a device the HID library names by another kind of path (a simulated one)
// is locked through a file named after the path in the machine's lock folder (/run/lock, else
// /tmp), which every user may use. A run holds the lock exclusively; a query of the device holds it
// shared while it asks, so it never talks to a controller that another run is writing.
class DeviceLock
{
public:
    enum class Outcome
    {
        Taken,
        Busy,     // another holder has it (an update of this device runs elsewhere)
        Unusable, // the lock could not be set up (the problem says why)
    };

    DeviceLock() = default;
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    ~DeviceLock();

    // Takes the device's lock without waiting: exclusive for a run, shared for a query.
    Outcome Take(const std::string& devicePath, bool exclusive);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    const std::string& GetProblem() const { return m_problem; }

    // Where the lock of a device that is no node of its own is kept (for the tests).
    static std::string LockFileFor(const std::string& devicePath);

private:
    int m_fd = -1;
    std::string m_problem;
};
