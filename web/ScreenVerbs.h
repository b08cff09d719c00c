#pragma once
// The web command verbs that act on one screen's station: what it plays
// ("video", "stop", "toggle", "restart", "volume"), where it is ("reverse",
// "forward", "seek"), and its overlay (web/OverlayVerbs.h).

#include <QJsonObject>
#include <QString>

class PlayStation;

namespace web {
enum class VerbResult {
    Done,        // acted (or, as some verbs do, chose to do nothing)
    BadName,     // a file name that is not a bare name: nothing was touched
    BadColor,    // a colour member that is no colour: nothing was touched
    SaveFailed,  // a script file could not be written: the old one is as it was
    Unknown,     // no such verb
};

// Any worker: runs `verb` on `station`.
VerbResult RunScreenVerb(const QString& verb, const QJsonObject& body, PlayStation& station);
}  // namespace web
