#pragma once
// The two JSON documents the main window fills for the web interface: the
// status document ("midi_clock" and the status of one screen) and the
// configuration document (trigger tables and "screens"). Both belong to the
// main thread; other threads get copies through the main window's blocking
// query helpers (ui/MainCalls.h), taken on the main thread right after the
// document was filled.

#include <QJsonObject>

namespace app {
QJsonObject& StatusDocument();  // main thread only
QJsonObject& ConfigDocument();  // main thread only
}  // namespace app
