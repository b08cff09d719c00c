#pragma once
// The one log call of the program, callable from any thread. Each line is
// optionally broadcast as a UDP datagram and handed to the log window (a
// queued call to its handle_LogMessage slot), which shows it and copies it
// to standard error.

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <vector>

// "0x" and eight upper-case hexadecimal digits of the value as unsigned 32-bit.
QString HexCode(uint32_t value);
inline QString HexCode(int32_t value) {
    return HexCode(static_cast<uint32_t>(value));
}
inline QString HexCode(long value) {
    return HexCode(static_cast<uint32_t>(value));
}
inline QString HexCode(unsigned long value) {
    return HexCode(static_cast<uint32_t>(value));
}

void SystemLog(QtMsgType level, const QString& text);

namespace logdetail {
inline QString ToText(const QString& s) {
    return s;
}
inline QString ToText(const char* s) {
    return QString::fromUtf8(s);
}
inline QString ToText(const std::string& s) {
    return QString::fromStdString(s);
}
inline QString ToText(const QByteArray& s) {
    return QString::fromUtf8(s);
}
inline QString ToText(QChar c) {
    return QString(c);
}
inline QString ToText(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
template <typename T>
requires std::is_arithmetic_v<T> QString ToText(T v) {
    return QString::number(v);
}
}  // namespace logdetail

// Fills "%1", "%2", ... in order in one pass, so an argument that itself
// contains "%1" is never substituted again.
template <typename... Args>
QString FormatText(const QString& format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return format;
    } else {
        return format.arg(logdetail::ToText(args)...);
    }
}

template <typename A, typename... Args>
void SystemLog(QtMsgType level, const QString& format, const A& first, const Args&... rest) {
    SystemLog(level, FormatText(format, first, rest...));
}

namespace logcore {
// The displayed form: "[hh:mm:ss.zzz] LABEL: text".
QString Label(QtMsgType level);
QString FormatLine(QtMsgType level, const QString& text, const QString& timeText);

// Registers the log window (nullptr unregisters). Before registration
// nothing is logged.
void SetLogWindow(QObject* window);
QObject* LogWindow();

// Windows that have a handle_LogBatch() slot receive lines in batches, taken
// with TakePending() in the order they were logged. The first line after a
// quiet spell queues one call; while TakePending() keeps returning lines the
// window calls it again after a short interval of its own, and no worker
// queues anything meanwhile. A worker logging a line per command therefore
// costs the main thread one wake-up per interval, not one per line. Once
// TakePending() returns nothing, the next line queues a call again. Other
// targets get one handle_LogMessage call per line.
struct PendingLine {
    QtMsgType level;
    QString text;
    qint64 stamp;  // when it was logged, milliseconds since the epoch
};
std::vector<PendingLine> TakePending();

// Forwarding to the window ends when the event loop has ended; later lines
// are broadcast and written to standard error only.
void SetForwarding(bool on);
bool Forwarding();

void SetBroadcast(bool on);
bool Broadcast();
void SetDebug(bool on);
bool Debug();

// Opens the broadcast socket, connected to address:port (the log viewer's
// 255.255.255.255:6767 unless a test points it elsewhere). Returns the
// warnings of the set-up, to be logged once the window is in place.
QStringList OpenBroadcastSocket(const QString& address = QStringLiteral("255.255.255.255"),
                                quint16 port = 6767);
void CloseBroadcastSocket();

// Where the log broadcast goes when the environment variable
// QUILVANE_LOG_BROADCAST is set: its value "address:port" (an IPv4 address,
// a port 1..65535) replaces 255.255.255.255:6767, so a developer or a test
// can keep the log on loopback. Unset or empty: the log viewer's target.
constexpr const char* kBroadcastVariable = "QUILVANE_LOG_BROADCAST";
struct BroadcastTarget {
    QString address;
    quint16 port = 0;
};
// False for anything but "a.b.c.d:port".
bool ParseBroadcastTarget(const QString& text, BroadcastTarget* target);
// Opens the socket for the target the environment names. A value that does
// not parse leaves the socket closed (nothing is broadcast) with a warning.
QStringList OpenBroadcastSocketFromEnvironment();

// The largest UDP payload over IPv4. A longer line is broadcast cut to this
// many bytes at most, on a UTF-8 character boundary; the window shows it whole.
constexpr int kMaxDatagram = 65507;
// The datagram of one line: its UTF-8 (lone surrogates become U+FFFD), cut
// as above.
QByteArray DatagramOf(const QString& text);

// Writes one displayed line to standard error (single write, whole line).
void WriteStderr(const QString& line);
}  // namespace logcore
