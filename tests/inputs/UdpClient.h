#pragma once
// Test helper: a UDP socket on 127.0.0.1 that sends datagrams and receives
// them with their source port. Plain POSIX, any thread, one owner.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdint>
#include <optional>

struct Datagram {
    QByteArray data;
    uint16_t fromPort = 0;
};

class UdpClient {
  public:
    // port 0: any free port.
    explicit UdpClient(uint16_t port = 0) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(port);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~UdpClient() { ::close(m_fd); }
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    uint16_t Port() const { return m_port; }
    int Fd() const { return m_fd; }

    bool Send(uint16_t port, const QByteArray& data) const {
        sockaddr_in to = Loopback(port);
        return ::sendto(m_fd, data.constData(), static_cast<size_t>(data.size()), 0,
                        reinterpret_cast<sockaddr*>(&to), sizeof to) == data.size();
    }

    // The next datagram, or nothing within the time.
    std::optional<Datagram> Receive(int timeoutMs = 3000) const {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return std::nullopt;
        char buffer[65536];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            return std::nullopt;
        return Datagram{QByteArray(buffer, n), ntohs(from.sin_port)};
    }

    // Sends and returns the first datagram that comes back.
    std::optional<Datagram> Ask(uint16_t port, const QByteArray& data, int timeoutMs = 3000) const {
        if (!Send(port, data))
            return std::nullopt;
        return Receive(timeoutMs);
    }

    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return a;
    }

  private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// Whether a fresh socket (with or without address reuse) may bind the port.
inline bool CanBind(uint16_t port, bool reuse) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (reuse)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}
