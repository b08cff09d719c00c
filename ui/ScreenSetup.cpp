/*
 * Keeps the screen records in app::screens, their count in app::screenCount, and one playback
 * station per record in the station table, in the same order. Create appends at the end, modify
 * replaces in place, and delete shifts the later records down and removes the station at the same
 * index. This keeps record i paired with station i, and each change is saved at once.
 * ApplyScreenVerb turns a remote's JSON request into these same calls.
 */
#include "ui/ScreenSetup.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Globals.h"
#include "platform/Log.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"

namespace screensetup {
namespace {
constexpr int kStopLimitMs = 5000;
constexpr int kCoordinateMin = -32768;
constexpr int kCoordinateMax = 32767;

bool ValidIndex(int index) {
    return index >= 0 && index < app::screenCount.load();
}

// A JSON number as the dialog's spin boxes would hold it: truncated towards
// zero and kept within their range (a huge or non-finite number from a
// remote would otherwise overflow the conversion).
int Coordinate(const QJsonObject& object, const char* key) {
    const double value = object.value(QLatin1String(key)).toDouble(0);
    // NaN or infinity gives 0, and a missing or non-number member already reads as 0. Otherwise,
    // for example, 12.9 becomes 12, -3.7 becomes -3 and 1e9 becomes 32767.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(
        std::clamp(std::trunc(value), double(kCoordinateMin), double(kCoordinateMax)));
}

int IndexMember(const QJsonObject& object) {
    // A missing index reads as -1, and 3.9 becomes 3. Values at or beyond kMaxScreens, below -1,
    // or not finite become -1, which ValidIndex then refuses.
    const double value = object.value(QLatin1String("index")).toDouble(-1);
    if (!std::isfinite(value) || value < -1 || value >= kMaxScreens)
        return -1;
    return static_cast<int>(std::trunc(value));
}

void Save() {
    SaveSettings(true);
}
}  // namespace

QString FullText() {
    return QStringLiteral("Unable to create a screen: %1 screens are configured already")
        .arg(kMaxScreens);
}

bool CanCreate() {
    // Both the records and the stations must have room.
    return app::screenCount.load() < kMaxScreens && app::StationCount() < kMaxScreens;
}

bool CreateScreen(ScreenRecord record) {
    if (!CanCreate())
        return false;
    // The new screen takes the next slot: with 3 screens it gets index 3 and, if unnamed, the name
    // Screen 4.
    const int index = app::screenCount.load();
    if (record.name.isEmpty())
        record.name = QStringLiteral("Screen %1").arg(index + 1);
    app::screens[index] = record;
    app::screenCount.store(index + 1);
    StationRef station = app::AdoptStation(new PlayStation(record.name, index));
    station->Start();
    station->ApplyScreen(record);
    app::AppendStation(std::move(station));
    SystemLog(QtInfoMsg, "Screen %1 created: %2", index + 1, record.name);
    Save();
    return true;
}

bool ModifyScreen(int index, const ScreenRecord& record) {
    if (!ValidIndex(index))
        return false;
    app::screens[index] = record;
    // The record is replaced even when no station is found at that index.
    if (const StationRef station = app::StationAt(index))
        station->ApplyScreen(record);
    Save();
    return true;
}

bool DeleteScreenAt(int index) {
    if (!ValidIndex(index))
        return false;
    const int count = app::screenCount.load();
    // Copied before the shift overwrites it, for the log line.
    const QString name = app::screens[index].name;
    // For example, with 4 screens, deleting index 1 moves records 2 and 3 to slots 1 and 2, resets
    // slot 3 and leaves the count at 3.
    for (int i = index; i + 1 < count; ++i) app::screens[i] = app::screens[i + 1];
    app::screens[count - 1] = ScreenRecord();
    app::screenCount.store(count - 1);
    Save();
    StationRef removed = app::RemoveStationAt(index);
    if (removed)
        removed->Stop(kStopLimitMs, msg::Close);
    // Freed here, or by the last command still holding it.
    removed.reset();
    SystemLog(QtInfoMsg, "Screen %1 deleted: %2", index + 1, name);
    return true;
}

QJsonArray ScreensMember() {
    QJsonArray screens;
    const int count = app::screenCount.load();
    // Each record goes out with its index, the one modify-screen and delete-screen expect.
    for (int i = 0; i < count; ++i) screens.append(ScreenRecordToJson(app::screens[i], i));
    return screens;
}

ScreenRecord RecordFromJson(const QJsonObject& object) {
    ScreenRecord r;
    r.name = object.value(QLatin1String("name")).toString();
    r.audio = object.value(QLatin1String("audio")).toString();
    // An empty or unreadable colour is kept as the invalid colour it is.
    r.color = QColor(object.value(QLatin1String("color")).toString());
    r.wipe = object.value(QLatin1String("wipe")).toBool(false);
    r.left = Coordinate(object, "left");
    r.top = Coordinate(object, "top");
    // Width and height come from the members wide and high.
    r.width = Coordinate(object, "wide");
    r.height = Coordinate(object, "high");
    return r;
}

ConfigVerbResult ApplyScreenVerb(const QJsonObject& object) {
    const QString verb = object.value(QLatin1String("verb")).toString();
    if (verb == QLatin1String("create-screen")) {
        if (!CreateScreen(RecordFromJson(object)))
            return ConfigVerbResult::Refused(FullText());
        return ConfigVerbResult::Done();
    }
    if (verb == QLatin1String("modify-screen")) {
        const int index = IndexMember(object);
        if (!ModifyScreen(index, RecordFromJson(object)))
            return ConfigVerbResult::Refused(QStringLiteral("No screen with index %1").arg(index));
        return ConfigVerbResult::Done();
    }
    if (verb == QLatin1String("delete-screen")) {
        const int index = IndexMember(object);
        if (!DeleteScreenAt(index))
            return ConfigVerbResult::Refused(QStringLiteral("No screen with index %1").arg(index));
        return ConfigVerbResult::Done();
    }
    // Verbs are matched exactly and case-sensitively; anything else, including a missing verb, is
    // Unknown.
    return ConfigVerbResult::Unknown(QStringLiteral("Unknown verb: %1").arg(verb));
}
}  // namespace screensetup
