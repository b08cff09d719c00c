/*
 * Lets any thread reach the registered main window through an atomic pointer, by turning each post
 * into a queued slot call that runs on the window's thread. While no window is registered, every
 * post is dropped. SetMainWindow registers quintptr and qintptr so that PostMainWindow's queued
 * call can carry them.
 */
#include "platform/MainHub.h"

#include <QMetaObject>
#include <atomic>

#include "platform/QueuedCall.h"

namespace {
std::atomic<QObject*> g_main{nullptr};
}

namespace mainhub {
void SetMainWindow(QObject* window) {
    // Queued calls carry these types between threads.
    qRegisterMetaType<quintptr>("quintptr");
    qRegisterMetaType<qintptr>("qintptr");
    g_main.store(window);
}
QObject* MainWindow() {
    return g_main.load();
}
}  // namespace mainhub

void PostMainWindow(uint32_t code, uintptr_t wParam, intptr_t lParam) {
    // The pointer is loaded once, so an unregister running at the same moment cannot null it
    // between the check and the call.
    QObject* w = g_main.load();
    if (!w)
        return;
    QueuedCallScope queued;
    QMetaObject::invokeMethod(w, "handle_PostMessage", Qt::QueuedConnection, Q_ARG(uint, code),
                              Q_ARG(quintptr, static_cast<quintptr>(wParam)),
                              Q_ARG(qintptr, static_cast<qintptr>(lParam)));
}

void PostDriveChanged(bool arrived, const QString& mountPoint) {
    QObject* w = g_main.load();
    if (!w)
        return;
    QueuedCallScope queued;
    QMetaObject::invokeMethod(w, "handle_DriveChanged", Qt::QueuedConnection, Q_ARG(bool, arrived),
                              Q_ARG(QString, mountPoint));
}
