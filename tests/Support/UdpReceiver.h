// A UDP socket on 127.0.0.1 with a port of the system's choice, for what the debug log sends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace TestSupport
{

class UdpReceiver
{
public:
    UdpReceiver()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~UdpReceiver() { close(m_fd); }
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    int Port() const { return m_port; }

    // The next datagram, or nullopt when none arrives within the limit (loopback delivers at once).
    std::optional<std::string> Receive(int limitMs = 2000)
    {
        pollfd entry{m_fd, POLLIN, 0};
        if (poll(&entry, 1, limitMs) <= 0)
            return std::nullopt;
        char buffer[8192];
        const ssize_t got = recv(m_fd, buffer, sizeof(buffer), 0);
        if (got < 0)
            return std::nullopt;
        return std::string(buffer, size_t(got));
    }

    // What has arrived by now, without waiting (for a sender that has ended).
    std::vector<std::string> Drain()
    {
        std::vector<std::string> all;
        char buffer[4096];
        for (;;)
        {
            const ssize_t got = recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (got < 0)
                break;
            all.emplace_back(buffer, size_t(got));
        }
        return all;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace TestSupport
