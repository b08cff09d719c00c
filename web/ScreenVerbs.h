#pragma once
// The web command verbs that act on one screen's station: what it plays
// ("video", "stop", "toggle", "restart", "volume") and where it is
// ("reverse", "forward", "seek").

#include <QJsonObject>
#include <QString>

class PlayStation;

namespace web {
enum class VerbResult {
    Done,     // acted (or, as some verbs do, chose to do nothing)
    BadName,  // a file name that is not a bare name: nothing was touched
    Unknown,  // no such verb
};

// Any worker: runs `verb` on `station`.
VerbResult RunScreenVerb(const QString& verb, const QJsonObject& body, PlayStation& station);
}  // namespace web
