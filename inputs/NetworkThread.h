#pragma once
// The "Network" worker: the two UDP command ports, whose datagrams run
// through its own command engine, and the MIDI timecode socket. Replies and
// "transmit" datagrams leave through TransmitReply, callable from any thread.

#include <netinet/in.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>

#include "command/TaskEngine.h"
#include "platform/SystemThread.h"

struct AppSettings;

class NetworkThread : public SystemThread {
  public:
    // Socket slots, in the order they are opened.
    enum Slot { kPortOne = 0, kPortTwo = 1, kMidi = 2, kSlotCount = 3 };
    // Longest command text in one datagram.
    static constexpr size_t kMaxCommand = 1023;

    NetworkThread();
    ~NetworkThread() override;

    // Any thread. Sends `length` bytes as one datagram to address:port from
    // the socket of port one (channel 1) or port two (channel 2).
    bool TransmitReply(uint32_t channel, const QByteArray& address, uint16_t port, const char* data,
                       size_t length);

    // Any thread: whether a slot holds an open socket, and its port.
    bool IsOpen(Slot slot) const;
    uint16_t Port(Slot slot) const;

  protected:
    void OnStart() override;
    void OnFinish() override;
    void OnMessage(const ThreadMessage& message) override;
    void OnSignal(uint32_t index, int fd) override;

  private:
    void OpenSockets();
    bool OpenSlot(const AppSettings& settings, Slot slot);
    void CloseSockets();
    void SetSocket(Slot slot, int fd, uint16_t port);
    // Receives the datagrams waiting on a command port and runs them in order.
    void NetworkHandler(Slot slot);
    void HandleDatagram(Slot slot, char* buffer, size_t length, const sockaddr_in& from);
    void SendInvalidCommand(uint32_t channel, const char* address, uint16_t port,
                            const QByteArray& text);
    void MidiHandler();
    // Hook for the MIDI timecode decoder: one received datagram of at most
    // 255 bytes. Until the decoder exists, timecode is read and discarded.
    void OnMidiDatagram(const uint8_t* data, size_t length);

    // Network thread only.
    TaskEngine m_engine;

    // Socket table. Written only by the network thread, under the exclusive
    // lock; the network thread reads it without the lock (it is the only
    // writer), every other thread reads it under the shared lock, which it
    // holds while sending so that a socket is never closed (and its number
    // reused) in the middle of a send.
    mutable std::shared_mutex m_socketLock;
    int m_sockets[kSlotCount] = {-1, -1, -1};
    uint16_t m_ports[kSlotCount] = {0, 0, 0};
};

// Any thread: TransmitReply of the program's network thread (app::networkThread);
// without one, logs the missing socket and sends nothing.
bool TransmitReply(uint32_t channel, const QByteArray& address, uint16_t port, const char* data,
                   size_t length);

// True for a dotted-decimal IPv4 address text ("a.b.c.d", each 0..255).
bool IsDottedIPv4(const QByteArray& text);

// Creates one UDP socket bound to any local address and `port`; with
// `multicast` it also joins `group` when that is not empty. Returns -1 only
// when the socket itself cannot be created; later failures are logged and
// the socket is still returned.
int CreateNetworkSocket(uint16_t port, bool multicast, const QByteArray& group);
