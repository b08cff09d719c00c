/*
 * Polls `done` between event pumps of up to 5 ms, with 2 ms sleeps, until it holds or `timeoutMs`
 * passes; Pump is Until with a condition that never holds.
 */
#include "Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testwait {
bool Until(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) return true;
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(2);
    }
}

void Pump(int ms) { Until([] { return false; }, ms); }
}  // namespace testwait
