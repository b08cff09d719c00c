// Creating the UDP sockets of the network thread and sending datagrams
// through them.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "app/Globals.h"
#include "inputs/NetworkThread.h"
#include "platform/Log.h"

namespace {
QString ErrorCode() {
    return HexCode(static_cast<uint32_t>(errno));
}
}  // namespace

bool IsDottedIPv4(const QByteArray& text) {
    in_addr a{};
    return ::inet_pton(AF_INET, text.constData(), &a) == 1;
}

int CreateNetworkSocket(uint16_t port, bool multicast, const QByteArray& group) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return -1;
    const int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
        SystemLog(QtWarningMsg, "Error %1 returned from setsockopt(SO_BROADCAST)", ErrorCode());
    // Address reuse only where several listeners are meant to share the
    // port (multicast timecode). On Linux it would also let a second process
    // bind a command port and silently take its unicast datagrams; without
    // it that bind fails and is logged. (Linux never reports ICMP
    // port-unreachable to an unconnected UDP socket, so there is no
    // connection-reset behaviour to switch off.)
    if (multicast && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        SystemLog(QtWarningMsg, "Error %1 returned from setsockopt(SO_REUSEADDR)", ErrorCode());
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        SystemLog(QtWarningMsg, "Error %1 returned from bind(%2)", ErrorCode(), port);
    if (multicast && !group.isEmpty()) {
        ip_mreq mreq{};
        mreq.imr_interface.s_addr = htonl(INADDR_ANY);
        int rc = -1;
        errno = EINVAL;
        if (::inet_pton(AF_INET, group.constData(), &mreq.imr_multiaddr) == 1)
            rc = ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq);
        if (rc != 0)
            SystemLog(QtWarningMsg, "Error %1 returned from setsockopt(%2)", ErrorCode(), group);
    }
    return fd;
}

bool NetworkThread::TransmitReply(uint32_t channel, const QByteArray& address, uint16_t port,
                                  const char* data, size_t length) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.constData(), &to.sin_addr) != 1) {
        SystemLog(QtWarningMsg, "Invalid address in TransmitReply(%1)", address);
        return false;
    }
    int fd = -1;
    ssize_t sent = -1;
    int error = 0;
    {
        std::shared_lock<std::shared_mutex> lock(m_socketLock);
        if (channel == 1 || channel == 2)
            fd = m_sockets[channel - 1];
        if (fd >= 0) {
            sent = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                            sizeof to);
            error = errno;
        }
    }
    if (fd < 0) {
        SystemLog(QtWarningMsg, "Unexpected socket in TransmitReply(%1)", 0);
        return false;
    }
    if (sent < 0) {
        SystemLog(QtWarningMsg, "Error %1 returned from sendto(%2:%3)",
                  HexCode(static_cast<uint32_t>(error)), address, port);
        return false;
    }
    return true;
}

bool TransmitReply(uint32_t channel, const QByteArray& address, uint16_t port, const char* data,
                   size_t length) {
    NetworkThread* thread = app::networkThread;
    if (!thread) {
        SystemLog(QtWarningMsg, "Unexpected socket in TransmitReply(%1)", 0);
        return false;
    }
    return thread->TransmitReply(channel, address, port, data, length);
}
