/*
 * Implements the query helpers of the two recorders and the two event-pumping loops the engine
 * tests wait with. The recorders' slots only append entries as queued calls arrive on the main
 * thread. The queries here only scan those lists, so a test must pump events with WaitUntil or
 * Pump before it checks what was recorded.
 */
#include "ScriptTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

QStringList LogRecorder::Texts() const {
    QStringList out;
    for (const LogEntry& e : entries) out << e.text;
    return out;
}

bool LogRecorder::Contains(const QString& text) const {
    return IndexOf(text) >= 0;
}

int LogRecorder::Count(const QString& text) const {
    int n = 0;
    for (const LogEntry& e : entries) n += e.text == text ? 1 : 0;
    return n;
}

int LogRecorder::IndexOf(const QString& text, int from) const {
    // A negative from is clamped to 0, so the search never reads before the first entry.
    for (int i = std::max(from, 0); i < entries.size(); ++i) {
        if (entries[i].text == text)
            return i;
    }
    return -1;
}

int MainWindowRecorder::CountNotices(uint code, quintptr engine) const {
    int n = 0;
    // Only notices whose code and wParam both match are counted. The engine argument is compared
    // against the wParam that was posted.
    for (const Notice& x : notices) n += (x.code == code && x.wParam == engine) ? 1 : 0;
    return n;
}

bool WaitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock, so one already true returns at once. Otherwise
    // events are pumped in slices of up to 5 ms, each followed by a 1 ms sleep, and false comes
    // only once elapsed exceeds limitMs.
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void Pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    // With ms of zero or less the loop never runs and nothing is pumped.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}
