#pragma once
// The web command verbs that drive the script engines: "script" (start a
// script file on the system engine) and "stop-all-scripts".

#include <QJsonObject>
#include <QString>

#include "web/ScreenVerbs.h"

namespace web {
// Any worker: runs `verb`; Unknown when it is no script verb.
VerbResult RunScriptVerb(const QString& verb, const QJsonObject& body);
}  // namespace web
