#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

// The single-instance guard: an exclusive flock on "<name>.lock" and a Unix socket "<name>.sock"
// in the runtime folder ($XDG_RUNTIME_DIR, else /tmp/<uid>, which is created with mode 0700 and
// must belong to this user). The first instance holds the lock and listens; a second instance
// connects and hands over its command line in one message:
//   the 32-bit tag 0x465, the 32-bit length n (text bytes plus the terminating zero), n bytes.
// The first instance accepts only peers of its own uid (SO_PEERCRED) and texts of at most
// MaxMessageLength bytes.
class SingleInstanceGuard
{
public:
    static constexpr uint32_t MessageTag = 0x465;
    static constexpr uint32_t MaxMessageLength = 64 * 1024;

    // runtimeFolder empty: the folder above. The name is sanitised for use in a file name.
    explicit SingleInstanceGuard(const std::string& uniqueName, const std::string& runtimeFolder = {});
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;
    ~SingleInstanceGuard();

    // Takes the lock and, when it is ours, starts listening. True for the first instance; false
    // when another process holds the lock. A runtime folder that can't be used (not ours,
    // not creatable) gives true: the program then runs without a guard.
    bool Acquire();
    bool IsFirstInstance() const { return m_first; }
    bool IsListening() const { return m_listenFd >= 0; }
    // The listening socket (readable when a second instance connects), or -1.
    int GetListenDescriptor() const { return m_listenFd; }

    // Second instance: hands the text to the first one. 0 when delivered; E_FAIL when no first
    // instance listens (it has no socket yet, or died); E_INVALIDARG for a text that is too long.
    VXRESULT SendToFirstInstance(const std::string& utf8);

    // First instance: takes every complete message waiting now, without blocking; each is a text
    // without its terminating zero. Returns the number taken.
    int32_t ReceivePending(std::vector<std::string>& texts);

    // The folder the files live in ("" when none could be used).
    const std::string& GetRuntimeFolder() const { return m_folder; }
    std::string GetSocketPath() const;

    // The runtime folder the guard uses when none is given; "" when it can't be made safe.
    static std::string DefaultRuntimeFolder();

private:
    bool ReceiveOne(int fd, std::string& text);

    std::string m_name;
    std::string m_folder;
    int m_lockFd = -1;
    int m_listenFd = -1;
    bool m_first = true;
};

} // namespace VX
