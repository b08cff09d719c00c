#include "platform/Log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QMetaObject>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>

#include "platform/QueuedCall.h"

namespace {
std::atomic<QObject*> g_window{nullptr};
std::atomic<bool> g_windowBatches{false};  // the window has handle_LogBatch()
std::mutex g_pendingLock;
// Lines waiting for the window. A worker that logs faster than the main
// thread can show lines (a script looping without SLEEP) must not grow
// memory without bound: beyond the view's own capacity the oldest waiting
// lines are dropped, as the view would drop them anyway, and counted.
constexpr size_t kMaxPending = 100000;
std::deque<logcore::PendingLine> g_pending;  // guarded by g_pendingLock
uint64_t g_dropped = 0;                      // guarded by g_pendingLock
// A call to the window is queued, or the window will call again (see
// TakePending); guarded by g_pendingLock.
bool g_flushQueued = false;
std::atomic<bool> g_forwarding{true};
std::atomic<bool> g_broadcast{false};
std::atomic<bool> g_debug{false};
// Broadcast socket: opened and closed on the main thread while no worker
// runs; sends from any thread are single socket calls.
std::atomic<int> g_socket{-1};
std::atomic<bool> g_connected{false};
sockaddr_in g_target{};
}  // namespace

QString HexCode(uint32_t value) {
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");
}

namespace logcore {

QString Label(QtMsgType level) {
    switch (level) {
        case QtDebugMsg:
            return QStringLiteral("DEBUG");
        case QtWarningMsg:
            return QStringLiteral(" WARN");
        case QtCriticalMsg:
            return QStringLiteral("ERROR");
        case QtFatalMsg:
            return QStringLiteral("FATAL");
        case QtInfoMsg:
            return QStringLiteral(" INFO");
    }
    return QStringLiteral("?????");
}

QString FormatLine(QtMsgType level, const QString& text, const QString& timeText) {
    return QStringLiteral("[%1] %2\n")
        .arg(timeText, QStringLiteral("%1: %2").arg(Label(level), text));
}

void SetLogWindow(QObject* window) {
    qRegisterMetaType<QtMsgType>("QtMsgType");
    g_windowBatches.store(window && window->metaObject()->indexOfMethod("handle_LogBatch()") >= 0);
    g_window.store(window);
    // A window that went away may have meant to come back for more: the
    // next line must queue a call to the new one.
    std::lock_guard<std::mutex> g(g_pendingLock);
    g_flushQueued = false;
}

std::vector<PendingLine> TakePending() {
    std::deque<PendingLine> taken;
    uint64_t dropped = 0;
    {
        std::lock_guard<std::mutex> g(g_pendingLock);
        taken.swap(g_pending);
        std::swap(dropped, g_dropped);
        // With lines taken the window comes back for more on its own;
        // with none, the next line logged must queue a call.
        g_flushQueued = !taken.empty();
    }
    std::vector<PendingLine> lines;
    lines.reserve(taken.size() + 1);
    if (dropped > 0)
        lines.push_back(
            {QtWarningMsg,
             QStringLiteral("%1 log lines dropped: logged faster than "
                            "they could be shown")
                 .arg(dropped),
             taken.empty() ? QDateTime::currentMSecsSinceEpoch() : taken.front().stamp});
    for (PendingLine& l : taken) lines.push_back(std::move(l));
    return lines;
}
QObject* LogWindow() {
    return g_window.load();
}
void SetForwarding(bool on) {
    g_forwarding.store(on);
}
bool Forwarding() {
    return g_forwarding.load();
}
void SetBroadcast(bool on) {
    g_broadcast.store(on);
}
bool Broadcast() {
    return g_broadcast.load();
}
void SetDebug(bool on) {
    g_debug.store(on);
}
bool Debug() {
    return g_debug.load();
}

QStringList OpenBroadcastSocket(const QString& address, quint16 port) {
    QStringList warnings;
    CloseBroadcastSocket();
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        warnings << QStringLiteral("Error %1 returned from socket()").arg(errno);
        return warnings;
    }
    int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
        warnings << QStringLiteral("Unable to enable broadcast on network socket");
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        warnings << QStringLiteral("Unable to enable reuse address on network socket");
    // Unconnected... and connected UDP sockets on Linux report port-unreachable
    // only to a later receive, which this socket never does: nothing to switch off.
    g_target = {};
    g_target.sin_family = AF_INET;
    g_target.sin_port = htons(port);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &g_target.sin_addr);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&g_target), sizeof g_target) == 0;
    if (!connected)
        warnings << QStringLiteral("Unable to connect the network socket");
    g_connected.store(connected);
    g_socket.store(fd);
    return warnings;
}

bool ParseBroadcastTarget(const QString& text, BroadcastTarget* target) {
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QString address = text.left(colon);
    const QString portText = text.mid(colon + 1);
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &parsed) != 1)
        return false;
    // Digits only: toUInt would also take a sign or surrounding blanks.
    if (portText.isEmpty() || portText.size() > 5)
        return false;
    for (QChar c : portText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const uint port = portText.toUInt();
    if (port == 0 || port > 65535)
        return false;
    target->address = address;
    target->port = static_cast<quint16>(port);
    return true;
}

QStringList OpenBroadcastSocketFromEnvironment() {
    const QString value = qEnvironmentVariable(kBroadcastVariable);
    if (value.isEmpty())
        return OpenBroadcastSocket();
    BroadcastTarget target;
    if (!ParseBroadcastTarget(value, &target)) {
        // A target that was meant to replace the broadcast must not fall back
        // to it: the log stays off the network.
        CloseBroadcastSocket();
        return {QStringLiteral("Invalid %1 value: %2 (log broadcast off)")
                    .arg(QLatin1String(kBroadcastVariable), value)};
    }
    return OpenBroadcastSocket(target.address, target.port);
}

QByteArray DatagramOf(const QString& text) {
    // Qt writes a lone surrogate as "?"; the viewer gets U+FFFD, the
    // character that says something was lost.
    QByteArray bytes;
    const auto lone = [&text](qsizetype i) {
        const QChar c = text[i];
        if (c.isHighSurrogate())
            return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
        return c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate());
    };
    qsizetype first = 0;
    while (first < text.size() && !lone(first)) ++first;
    if (first == text.size()) {
        bytes = text.toUtf8();
    } else {
        QString clean = text;
        for (qsizetype i = first; i < clean.size(); ++i)
            if (lone(i))
                clean[i] = QChar::ReplacementCharacter;
        bytes = clean.toUtf8();
    }
    if (bytes.size() <= kMaxDatagram)
        return bytes;
    // Back off over continuation bytes (10xxxxxx) to the start of the
    // character that would be split.
    qsizetype cut = kMaxDatagram;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.truncate(cut);
    return bytes;
}

void CloseBroadcastSocket() {
    int fd = g_socket.exchange(-1);
    g_connected.store(false);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

void WriteStderr(const QString& line) {
    QByteArray bytes = line.toUtf8();
    ssize_t n = ::write(STDERR_FILENO, bytes.constData(), static_cast<size_t>(bytes.size()));
    (void)n;
}

}  // namespace logcore

void SystemLog(QtMsgType level, const QString& text) {
    QObject* window = g_window.load();
    if (!window)
        return;
    if (g_broadcast.load()) {
        int fd = g_socket.load();
        if (fd >= 0) {
            // A datagram longer than the largest UDP payload would be refused
            // whole (EMSGSIZE): the viewer gets the line cut instead.
            const QByteArray bytes = logcore::DatagramOf(text);
            if (g_connected.load())
                ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
            else
                ::sendto(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&g_target), sizeof g_target);
        }
    }
    // A DEBUG line the window would drop is not queued at all: a busy worker
    // must not flood the main thread with lines nobody shows.
    if (level == QtDebugMsg && !g_debug.load())
        return;
    if (g_forwarding.load() && g_windowBatches.load()) {
        // One queued call per burst: a busy worker costs the main thread one
        // event, not one per line.
        bool queue = false;
        {
            std::lock_guard<std::mutex> g(g_pendingLock);
            if (g_pending.size() >= kMaxPending) {
                g_pending.pop_front();
                ++g_dropped;
            }
            g_pending.push_back({level, text, QDateTime::currentMSecsSinceEpoch()});
            queue = !g_flushQueued;
            g_flushQueued = true;
        }
        if (queue) {
            QueuedCallScope queued;
            QMetaObject::invokeMethod(window, "handle_LogBatch", Qt::QueuedConnection);
        }
    } else if (g_forwarding.load()) {
        QueuedCallScope queued;
        QMetaObject::invokeMethod(window, "handle_LogMessage", Qt::QueuedConnection,
                                  Q_ARG(QtMsgType, level), Q_ARG(QString, text));
    } else {
        // No window shows it any more; standard error still keeps it.
        logcore::WriteStderr(logcore::FormatLine(
            level, text, QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"))));
    }
}
