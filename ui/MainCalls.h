#pragma once
// How other threads reach the main window's request slots. The queries wait
// until the main thread has answered (see ui/BlockingCall.h: on the main
// thread they run at once, and after the event loop has ended they return
// empty at once). Without a main window they return empty and do nothing.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <optional>

#include "app/Documents.h"

namespace mainwindow {
// Any thread: the status document after "midi_clock" was filled in (screen
// `screen`'s members, 0-based, are added by the Video Control tab, which is
// not part of this build yet).
std::optional<QJsonObject> QueryStatus(int screen);
// Any thread: the configuration document, freshly filled.
std::optional<QJsonObject> QueryConfig();
// Any thread: hands a JSON request to the trigger tables and the screen
// setup and tells what it did; empty when the main window did not take it.
std::optional<ConfigVerbResult> ModifyConfig(const QByteArray& rawJson);
// Any thread: shows a message box and waits until it is closed.
bool PopupMessage(QtMsgType type, const QString& header, const QString& message);
// Any thread, without waiting: a MIDI timecode (frames in the milliseconds field).
void ClockMessage(const QTime& timecode);
}  // namespace mainwindow
