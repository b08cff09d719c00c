#pragma once
// The two JSON documents the main window fills for the web interface: the
// status document ("midi_clock" and the status of one screen) and the
// configuration document (trigger tables and "screens"). Both belong to the
// main thread; other threads get copies through the main window's blocking
// query helpers (ui/MainCalls.h), taken on the main thread right after the
// document was filled.

#include <QJsonObject>
#include <QString>

// What a configuration verb (a JSON request handed to the main window's
// handle_ModifyConfig) did: changed something, or was refused with a text
// that says why (nothing was changed then), or was no verb anyone knows.
struct ConfigVerbResult {
    enum class Kind { Done, Refused, Unknown };
    Kind kind = Kind::Unknown;
    QString text;

    static ConfigVerbResult Done() { return {Kind::Done, QString()}; }
    static ConfigVerbResult Refused(const QString& why) { return {Kind::Refused, why}; }
    static ConfigVerbResult Unknown(const QString& why) { return {Kind::Unknown, why}; }
    bool IsDone() const { return kind == Kind::Done; }
};

namespace app {
QJsonObject& StatusDocument();  // main thread only
QJsonObject& ConfigDocument();  // main thread only
}  // namespace app
