// Receiving on the network thread: command datagrams, one at a time through
// the allow list into the command engine, and the MIDI timecode datagrams.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "app/Settings.h"
#include "inputs/MidiTimecode.h"
#include "inputs/NetworkThread.h"
#include "platform/Log.h"
#include "ui/MainCalls.h"

void NetworkThread::NetworkHandler(Slot slot) {
    const int fd = m_sockets[slot];
    // Every datagram already waiting is taken in one call, a few at most.
    // Each buffer has one byte more than a command may hold, plus a
    // terminator: with MSG_TRUNC the real length of a datagram is reported,
    // so a longer one is recognised and dropped whole instead of being cut.
    constexpr int kBatch = 8;
    char buffers[kBatch][kMaxCommand + 2];
    sockaddr_in from[kBatch];
    iovec parts[kBatch];
    mmsghdr messages[kBatch];
    for (int i = 0; i < kBatch; ++i) {
        parts[i] = {buffers[i], kMaxCommand + 1};
        messages[i] = {};
        messages[i].msg_hdr.msg_name = &from[i];
        messages[i].msg_hdr.msg_namelen = sizeof from[i];
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const int count = ::recvmmsg(fd, messages, kBatch, MSG_TRUNC | MSG_DONTWAIT, nullptr);
    if (count < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            SystemLog(QtWarningMsg, "Error %1 calling recvfrom(%2)",
                      HexCode(static_cast<uint32_t>(errno)), fd);
        }
        return;
    }
    for (int i = 0; i < count; ++i) HandleDatagram(slot, buffers[i], messages[i].msg_len, from[i]);
}

void NetworkThread::HandleDatagram(Slot slot, char* buffer, size_t length,
                                   const sockaddr_in& from) {
    const int fd = m_sockets[slot];
    if (length == 0) {
        SystemLog(QtWarningMsg, "Empty message calling recvfrom(%1)", fd);
        return;
    }
    if (length > kMaxCommand) {
        SystemLog(QtWarningMsg, "Giant message calling recvfrom(%1)", fd);
        return;
    }
    buffer[length] = '\0';
    char address[INET_ADDRSTRLEN] = "xxx.xxx.xxx.xxx";
    ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    const uint16_t port = ntohs(from.sin_port);
    const QByteArray text(buffer);  // the command text ends at its first zero byte
    const bool allowed = app::IsAllowed(QString::fromLatin1(address));
    // A DEBUG line nobody shows or broadcasts is not built at all: it would
    // cost a formatted text and a wake-up of the main thread per datagram.
    if (logcore::Debug() || logcore::Broadcast()) {
        SystemLog(QtDebugMsg,
                  allowed ? "UDP ALLOW(%1) LEN=%2 MSG=%3" : "UDP BLOCK(%1) LEN=%2 MSG=%3", address,
                  length, text);
    }
    if (!allowed)
        return;
    const uint32_t channel = slot == kPortOne ? 1 : 2;
    if (!m_engine.ExecuteCommand(channel, QByteArray(address), port, text))
        SendInvalidCommand(channel, address, port, text);
}

// "[ERR] Invalid command: <text>\r\n" in a 1024-byte buffer. The echoed
// text is cut where needed so that the line ending always fits, and never
// inside a UTF-8 sequence.
void NetworkThread::SendInvalidCommand(uint32_t channel, const char* address, uint16_t port,
                                       const QByteArray& text) {
    static constexpr char kPrefix[] = "[ERR] Invalid command: ";
    constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    char reply[1024];
    const size_t room = sizeof reply - kPrefixLength - 2;
    size_t length = std::min(static_cast<size_t>(text.size()), room);
    if (length < static_cast<size_t>(text.size())) {
        for (int back = 0; back < 3 && length > 0 && (text[length] & 0xC0) == 0x80; ++back)
            --length;
    }
    std::memcpy(reply, kPrefix, kPrefixLength);
    std::memcpy(reply + kPrefixLength, text.constData(), length);
    std::memcpy(reply + kPrefixLength + length, "\r\n", 2);
    TransmitReply(channel, QByteArray(address), port, reply, kPrefixLength + length + 2);
}

void NetworkThread::MidiHandler() {
    // A timecode message is ten bytes; anything longer than the buffer is
    // no timecode and is dropped, as is a failed receive. No log lines:
    // timecode may arrive once per frame.
    uint8_t buffer[255];
    const ssize_t n = ::recvfrom(m_sockets[kMidi], buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT,
                                 nullptr, nullptr);
    if (n > 0 && static_cast<size_t>(n) <= sizeof buffer) {
        OnMidiDatagram(buffer, static_cast<size_t>(n));
    }
}

void NetworkThread::OnMidiDatagram(const uint8_t* data, size_t length) {
    // Anything but a full message of a time of day is dropped without a word.
    if (const std::optional<midi::Timecode> timecode = midi::DecodeFullMessage(data, length))
        mainwindow::ClockMessage(timecode->ToTime());
}
