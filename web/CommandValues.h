#pragma once
// Reading the members of a web command: a missing or non-numeric member
// takes its default, numbers are truncated, and four-part times are hours,
// minutes, seconds and frames (30 a second).

#include <QJsonObject>
#include <QString>

#include "playback/VideoPlayer.h"

namespace web {
// Any thread.
int ReadInt(const QJsonObject& body, const char* key, int fallback);
bool ReadBool(const QJsonObject& body, const char* key, bool fallback);
QString ReadString(const QJsonObject& body, const char* key);
// The position of the members prefix + "Hour", "Min", "Sec", "Frame" (0 each).
player::Time ReadTime(const QJsonObject& body, const char* prefix);
}  // namespace web
