/*
 * Collects the program's log lines under a mutex, each stored as "LEVEL|text". It replaces
 * logcore's log window while it lives and puts the previous one back when it goes. The waiting
 * helpers run the event loop so that queued log calls get delivered.
 */
#include "LogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "platform/Log.h"

LogCapture::LogCapture() {
    m_previous = logcore::LogWindow();
    logcore::SetLogWindow(this);
}

LogCapture::~LogCapture() { logcore::SetLogWindow(m_previous); }

void LogCapture::handle_LogMessage(QtMsgType type, QString text) {
    QMutexLocker g(&m_lock);
    // The label is trimmed so there is no padding before '|'. Texts() keeps everything after the
    // first '|', so a '|' inside the text survives.
    m_lines << logcore::Label(type).trimmed() + "|" + text;
}

void LogCapture::Pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        // Runs for at least `ms` whether or not anything arrives; the 1 ms sleep keeps it from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    } while (t.elapsed() < ms);
}

bool LogCapture::WaitFor(const QString& text, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (true) {
        // Events are processed before the check, so lines queued before the call count. Even a
        // zero timeout gets one pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (Count(text) > 0) return true;
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(1);
    }
}

int LogCapture::Count(const QString& text) const {
    QMutexLocker g(&m_lock);
    int n = 0;
    for (const QString& l : m_lines)
        if (l.contains(text)) ++n;
    return n;
}

QStringList LogCapture::Lines() const {
    QMutexLocker g(&m_lock);
    return m_lines;
}

QStringList LogCapture::Texts() const {
    QMutexLocker g(&m_lock);
    QStringList out;
    for (const QString& l : m_lines) out << l.section('|', 1);
    return out;
}

void LogCapture::Clear() {
    QMutexLocker g(&m_lock);
    m_lines.clear();
}
