#pragma once
// The web command verbs for scripts: "script" (start a script file on the
// system engine), "test" (start the lines of a text on it),
// "stop-all-scripts", and "save", "rename" and "delete" of script files.
// Every name is a bare name inside the scripts folder.

#include <QJsonObject>
#include <QString>

#include "web/ScreenVerbs.h"

namespace web {
// Any worker: runs `verb`; Unknown when it is no script verb.
VerbResult RunScriptVerb(const QString& verb, const QJsonObject& body);
}  // namespace web
