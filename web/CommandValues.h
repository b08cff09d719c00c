#pragma once
// Reading the members of a web command: a missing or non-numeric member
// takes its default, numbers are truncated, and four-part times are hours,
// minutes, seconds and frames (30 a second).

#include <QColor>
#include <QJsonObject>
#include <QString>

#include "playback/VideoPlayer.h"

namespace web {
// Any thread.
int ReadInt(const QJsonObject& body, const char* key, int fallback);
bool ReadBool(const QJsonObject& body, const char* key, bool fallback);
double ReadDouble(const QJsonObject& body, const char* key, double fallback);
QString ReadString(const QJsonObject& body, const char* key);
// A colour name ("#RRGGBB", or a name the toolkit's colour parser knows);
// invalid when the member is missing or names no colour.
QColor ReadColor(const QJsonObject& body, const char* key);
// The position of the members prefix + "Hour", "Min", "Sec", "Frame" (0 each).
player::Time ReadTime(const QJsonObject& body, const char* prefix);
}  // namespace web
