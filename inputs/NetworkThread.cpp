// The network thread's life: opening the three sockets in order, closing
// them, reopening them on request, and telling which socket signalled.

#include "inputs/NetworkThread.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "app/Settings.h"
#include "platform/Log.h"
#include "platform/MainHub.h"

namespace {
struct SlotTexts {
    const char* openFailed;
    const char* connecting;
    const char* eventFailed;
    const char* selectFailed;
    const char* closing;
};

constexpr SlotTexts kTexts[NetworkThread::kSlotCount] = {
    {"Unable to open network socket one", "Connecting network port one: %1",
     "Unable to create network event one", "Unable to select network socket one",
     "Closing network socket one: %1"},
    {"Unable to open network socket two", "Connecting network port two: %1",
     "Unable to create network event two", "Unable to select network socket two",
     "Closing network socket two: %1"},
    {"Unable to open MIDI network socket", "Connecting MIDI network port: %1",
     "Unable to create MIDI network event", "Unable to select MIDI network socket",
     "Closing MIDI network socket: %1"},
};

uint16_t ConfiguredPort(const AppSettings& settings, NetworkThread::Slot slot) {
    switch (slot) {
        case NetworkThread::kPortOne:
            return static_cast<uint16_t>(settings.listenOne);
        case NetworkThread::kPortTwo:
            return static_cast<uint16_t>(settings.listenTwo);
        default:
            return static_cast<uint16_t>(settings.midiPort);
    }
}
}  // namespace

NetworkThread::NetworkThread() : SystemThread(QStringLiteral("Network"), 1000), m_engine(0) {}

NetworkThread::~NetworkThread() = default;

void NetworkThread::OnStart() {
    OpenSockets();
}

void NetworkThread::OnFinish() {
    CloseSockets();
}

void NetworkThread::OnMessage(const ThreadMessage& message) {
    if (message.message != code::NetworkRestart)
        return;
    ClearWaitHandles();
    CloseSockets();
    OpenSockets();
}

void NetworkThread::OpenSockets() {
    // Strictly in order: a socket that cannot be made leaves the later ones
    // closed. All three are opened from one copy of the settings.
    const std::shared_ptr<const AppSettings> settings = app::Config();
    for (Slot slot : {kPortOne, kPortTwo, kMidi}) {
        if (!OpenSlot(*settings, slot))
            return;
    }
}

bool NetworkThread::OpenSlot(const AppSettings& settings, Slot slot) {
    const SlotTexts& texts = kTexts[slot];
    const uint16_t port = ConfiguredPort(settings, slot);
    const QByteArray group = slot == kMidi ? settings.midiAddress.toUtf8() : QByteArray();
    const int fd = CreateNetworkSocket(port, slot == kMidi, group);
    if (fd < 0) {
        SystemLog(QtCriticalMsg, texts.openFailed);
        return false;
    }
    SetSocket(slot, fd, port);
    if (slot == kMidi && !group.isEmpty())
        SystemLog(QtInfoMsg, "Connecting MIDI network port: %1 (%2)", port, group);
    else
        SystemLog(QtInfoMsg, texts.connecting, port);
    // The socket itself is the wait handle; it must never block the thread
    // that serves all three sockets.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        SystemLog(QtCriticalMsg, texts.eventFailed);
        return false;
    }
    if (AddWaitHandle(fd) >= kMaxHandles)
        SystemLog(QtCriticalMsg, texts.selectFailed);
    return true;
}

void NetworkThread::CloseSockets() {
    for (Slot slot : {kPortOne, kPortTwo, kMidi}) {
        const int fd = m_sockets[slot];
        if (fd < 0)
            continue;
        SystemLog(QtInfoMsg, kTexts[slot].closing, m_ports[slot]);
        SetSocket(slot, -1, 0);  // no other thread sends on it from here on
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

void NetworkThread::SetSocket(Slot slot, int fd, uint16_t port) {
    std::unique_lock<std::shared_mutex> lock(m_socketLock);
    m_sockets[slot] = fd;
    m_ports[slot] = port;
}

bool NetworkThread::IsOpen(Slot slot) const {
    std::shared_lock<std::shared_mutex> lock(m_socketLock);
    return m_sockets[slot] >= 0;
}

uint16_t NetworkThread::Port(Slot slot) const {
    std::shared_lock<std::shared_mutex> lock(m_socketLock);
    return m_ports[slot];
}

void NetworkThread::OnSignal(uint32_t /*index*/, int fd) {
    int slot = 0;
    while (slot < kSlotCount && m_sockets[slot] != fd) ++slot;
    if (slot == kSlotCount)
        return;  // a socket closed since the loop's last table
    // The socket is readable. (A UDP socket on Linux has no close or
    // out-of-band notice; a pending socket error also reads as "readable"
    // and is consumed, with its warning, by the receive.)
    if (slot == kMidi)
        MidiHandler();
    else
        NetworkHandler(static_cast<Slot>(slot));
}
