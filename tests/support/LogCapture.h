#pragma once
// Receives the program's log lines in-process in place of the log window:
// registers itself as the log target while it lives. Lines arrive as queued
// calls, so waiting pumps the event loop.

#include <QMutex>
#include <QObject>
#include <QStringList>

class LogCapture : public QObject {
    Q_OBJECT
public:
    LogCapture();
    ~LogCapture() override;

    // Waits (pumping events) until a line containing `text` has arrived.
    bool WaitFor(const QString& text, int timeoutMs = 5000);
    // Pumps events for `ms` milliseconds.
    void Pump(int ms = 50);
    int Count(const QString& text) const;
    QStringList Lines() const;  // "LEVEL|text"
    QStringList Texts() const;  // text only
    void Clear();

public slots:
    void handle_LogMessage(QtMsgType type, QString text);

private:
    mutable QMutex m_lock;
    QStringList m_lines;  // guarded by m_lock
    QObject* m_previous = nullptr;
};
