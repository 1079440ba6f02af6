#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

class IClock;

// The single-instance guard: an exclusive flock on "<name>.lock" and a Unix socket "<name>.sock"
// in the runtime folder ($XDG_RUNTIME_DIR, else /tmp/<uid>, which is created with mode 0700). The
// folder and every folder above it must be safe: owned by root or this user, and not writable by
// others unless sticky; a folder that is not is refused, never used. The lock alone decides which
// instance runs. The first instance holds the lock and listens; a second instance connects and
// hands over its command line in one message:
//   the 32-bit tag 0x465, the 32-bit length n (text bytes plus the terminating zero), n bytes.
// The first instance accepts only peers of its own uid (SO_PEERCRED), texts of at most
// MaxMessageLength bytes, and peers that finish within PeerTimeMs; it never waits for a peer.
class SingleInstanceGuard
{
public:
    static constexpr uint32_t MessageTag = 0x465;
    static constexpr uint32_t MaxMessageLength = 64 * 1024;
    // A peer's whole message must arrive within this time of its connection.
    static constexpr uint32_t PeerTimeMs = 2000;
    // Peers read at once; more are turned away until these are done.
    static constexpr size_t MaxPeers = 8;

    // runtimeFolder empty: the folder above. The name is sanitised for use in a file name. The
    // clock times the peers (null: the system clock); it must outlive the guard.
    explicit SingleInstanceGuard(const std::string& uniqueName, const std::string& runtimeFolder = {},
                                 IClock* clock = nullptr);
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;
    ~SingleInstanceGuard();

    // Takes the lock and, when it is ours, starts listening (a socket path too long for a Unix
    // socket leaves the first instance without a listener). True only for the first instance;
    // false when another process holds the lock, or when the guard cannot be set up at all (then
    // GetProblem says why, and the caller must not run as if it were alone).
    bool Acquire();
    bool IsFirstInstance() const { return m_first; }
    bool IsListening() const { return m_listenFd >= 0; }
    // Why the guard cannot be used (the runtime folder or its lock file); empty when it can.
    const std::string& GetProblem() const { return m_problem; }

    // Second instance: hands the text to the first one. 0 when delivered; E_INVALIDARG for a text
    // that is too long; E_FAIL when the first instance cannot be reached (no listener, or a socket
    // path too long). The reason goes to problem when given.
    VXRESULT SendToFirstInstance(const std::string& utf8, std::string* problem = nullptr);

    // First instance: reads what its peers have sent so far, without ever waiting, and takes each
    // message that is complete now; each is a text without its terminating zero. A peer whose
    // message is not whole after PeerTimeMs, too long, malformed or of another user is dropped.
    // Returns the number taken.
    int32_t ReceivePending(std::vector<std::string>& texts);
    // The descriptors to wait on for reading (the listener and the peers being read); a readable
    // one means ReceivePending has work.
    std::vector<int> GetWaitDescriptors() const;

    // The folder the files live in ("" when none could be used).
    const std::string& GetRuntimeFolder() const { return m_folder; }
    std::string GetSocketPath() const;

    // The runtime folder the guard uses when none is given; "" when it can't be made safe, with
    // the reason in problem when given.
    static std::string DefaultRuntimeFolder(std::string* problem = nullptr);
    // Whether the folder and every folder above it are safe (see above); the reason when not.
    static bool IsSafeFolderPath(const std::string& folder, std::string* problem = nullptr);

private:
    struct Peer
    {
        int fd = -1;
        uint32_t since = 0;
        std::string bytes;
    };
    // Reads what the peer has sent; true while it is still worth waiting for.
    bool ReadPeer(Peer& peer, std::vector<std::string>& texts, int32_t& taken);

    std::string m_name;
    std::string m_folder;
    std::string m_problem;
    // The socket listened on, kept from Acquire: the destructor removes it without allocating, as
    // it must at an exit with no memory left.
    std::string m_socketPath;
    IClock* m_clock;
    int m_lockFd = -1;
    int m_listenFd = -1;
    bool m_first = true;
    std::vector<Peer> m_peers;
};

} // namespace VX
