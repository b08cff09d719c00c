#include "ui/MainCalls.h"

#include <QMetaObject>
#include <QPointer>

#include "app/Documents.h"
#include "platform/MainHub.h"
#include "platform/QueuedCall.h"
#include "ui/BlockingCall.h"
#include "ui/MainWindow.h"

namespace {
MainWindow* Window() {
    return qobject_cast<MainWindow*>(mainhub::MainWindow());
}
}  // namespace

namespace mainwindow {

std::optional<QJsonObject> QueryStatus(int screen) {
    MainWindow* w = Window();
    // The copy is taken on the main thread right after filling, so no other
    // request can change the document in between.
    return guicall::Call(w, [w, screen] {
        w->handle_QueryStatus(screen);
        return app::StatusDocument();
    });
}

std::optional<QJsonObject> QueryConfig() {
    MainWindow* w = Window();
    return guicall::Call(w, [w] {
        w->handle_QueryConfig();
        return app::ConfigDocument();
    });
}

std::optional<ConfigVerbResult> ModifyConfig(const QByteArray& rawJson) {
    MainWindow* w = Window();
    return guicall::Call(w, [w, rawJson] { return w->handle_ModifyConfig(rawJson); });
}

bool PopupMessage(QtMsgType type, const QString& header, const QString& message) {
    MainWindow* w = Window();
    return guicall::Call(
        w, [w, type, header, message] { w->handle_PopupMessage(type, header, message); });
}

void ClockMessage(const QTime& timecode) {
    MainWindow* w = Window();
    if (!w)
        return;
    QueuedCallScope queued;
    // Delivered to the window's inbox, a child that dies with it.
    QMetaObject::invokeMethod(
        w->Inbox(), [w, timecode] { w->handle_ClockMessage(timecode); }, Qt::QueuedConnection);
}

}  // namespace mainwindow
