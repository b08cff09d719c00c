#pragma once
// The web command verbs for one screen's overlay and wipe colour: "wipe",
// "image", "clear", "solid", "fadeout", "fadein", "text" and "empty". They
// use the station's any-thread overlay operations, the same the overlay
// commands of the command language use.

#include <QJsonObject>
#include <QString>

#include "web/ScreenVerbs.h"

class PlayStation;

namespace web {
// Any worker: runs `verb` on `station`; Unknown when it is no overlay verb.
VerbResult RunOverlayVerb(const QString& verb, const QJsonObject& body, PlayStation& station);
}  // namespace web
