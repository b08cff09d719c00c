/*
 * Reads typed members from a web command's JSON body. Each helper looks up one key and falls back
 * to its default when the member is absent or has the wrong JSON type. ReadTime builds four keys
 * from one prefix and passes their integers to JoinTime.
 */
#include "web/CommandValues.h"

#include <QJsonValue>
#include <algorithm>
#include <climits>

#include "ui/StatusObject.h"

namespace web {
int ReadInt(const QJsonObject& body, const char* key, int fallback) {
    const QJsonValue value = body.value(QLatin1String(key));
    if (!value.isDouble())
        return fallback;
    // Truncated toward zero; beyond the range of int, the nearest end.
    const double number = std::clamp(value.toDouble(), double(INT_MIN), double(INT_MAX));
    // For example, 3.9 gives 3, -3.9 gives -3 and 1e12 gives INT_MAX, while the string "5" is not
    // a number and gives the fallback.
    return static_cast<int>(number);
}

bool ReadBool(const QJsonObject& body, const char* key, bool fallback) {
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

double ReadDouble(const QJsonObject& body, const char* key, double fallback) {
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : fallback;
}

QString ReadString(const QJsonObject& body, const char* key) {
    return body.value(QLatin1String(key)).toString();
}

QColor ReadColor(const QJsonObject& body, const char* key) {
    const QString name = ReadString(body, key);
    // An empty name short-circuits to a default QColor, which is invalid, so callers only need to
    // test isValid.
    return name.isEmpty() ? QColor() : QColor::fromString(name);
}

player::Time ReadTime(const QJsonObject& body, const char* prefix) {
    const QString p = QLatin1String(prefix);
    TimeParts parts;
    // The prefix "end" reads endHour, endMin, endSec and endFrame, and each missing part counts as
    // 0.
    parts.hours = ReadInt(body, (p + "Hour").toLatin1().constData(), 0);
    parts.minutes = ReadInt(body, (p + "Min").toLatin1().constData(), 0);
    parts.seconds = ReadInt(body, (p + "Sec").toLatin1().constData(), 0);
    parts.frames = ReadInt(body, (p + "Frame").toLatin1().constData(), 0);
    return JoinTime(parts);
}
}  // namespace web
