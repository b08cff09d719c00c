// The trigger lists as the browser remote reads them, and the verbs it
// edits them with.

#include <QJsonObject>

#include "inputs/MidiTimecode.h"
#include "inputs/TriggerTable.h"
#include "platform/Log.h"

namespace triggers {
namespace {
// A field read as an integer: a number, or a text holding one; 0 when missing.
int IntField(const QJsonObject& o, const char* key) {
    // Text is trimmed first, so " 12 " gives 12; a text that holds no number also gives 0.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString().trimmed().toInt();
    return v.toInt();
}

QString TextField(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    // A number becomes its shortest text, so a script given as 42 is named "42". Any other
    // non-text value gives an empty text, which IsBareScriptName then refuses.
    return v.isDouble() ? QString::number(v.toDouble()) : v.toString();
}

ConfigVerbResult Refuse(const QString& why) {
    return ConfigVerbResult::Refused(why);
}

ConfigVerbResult BadName() {
    return Refuse(QStringLiteral("Invalid script name"));
}

// hh:mm:00 of the request, or an invalid time when it is no time of day.
QTime ClockField(const QJsonObject& o) {
    const int hh = IntField(o, "hh");
    const int mm = IntField(o, "mm");
    if (hh < 0 || hh > 23 || mm < 0 || mm > 59)
        return QTime();
    return QTime(hh, mm, 0);
}

ConfigVerbResult NoDayTime(const QJsonObject& o) {
    return Refuse(
        QStringLiteral("Time outside a day: %1:%2").arg(IntField(o, "hh")).arg(IntField(o, "mm")));
}
}  // namespace

QJsonArray TriggerTable::LocalJson() const {
    QJsonArray list;
    for (int i = 0; i < m_locals.size(); ++i) {
        const LocalTrigger& t = m_locals[i];
        const bool valid = t.clock.isValid();
        // index is the trigger's current position, which modify-local and delete-local take back.
        // hh and mm are -1 when the clock is invalid, as for a non-CLOCK trigger made by
        // CreateLocal.
        list.append(QJsonObject{{"source", SourceText(t.source)},
                                {"value", ValueText(t)},
                                {"index", i},
                                {"script", t.script},
                                {"number", t.number},
                                {"hh", valid ? t.clock.hour() : -1},
                                {"mm", valid ? t.clock.minute() : -1}});
    }
    return list;
}

QJsonArray TriggerTable::ClockJson() const {
    QJsonArray list;
    for (const auto& [frame, t] : m_clocks)
        list.append(QJsonObject{{"marker", midi::FrameText(t.marker)},
                                {"frame", static_cast<qint64>(frame)},
                                {"script", t.script},
                                {"hh", t.marker.hour()},
                                {"mm", t.marker.minute()},
                                {"ss", t.marker.second()},
                                {"ff", t.marker.msec()}});
    return list;
}

ConfigVerbResult TriggerTable::ApplyVerb(const QJsonObject& request) {
    const QString verb = request.value(QLatin1String("verb")).toString();
    ConfigVerbResult result;
    if (verb == QLatin1String("create-local"))
        result = CreateLocal(request);
    else if (verb == QLatin1String("modify-local"))
        result = ModifyLocal(request);
    else if (verb == QLatin1String("delete-local"))
        result = DeleteLocal(request);
    else if (verb == QLatin1String("create-clock"))
        result = CreateClock(request, false);
    else if (verb == QLatin1String("modify-clock"))
        result = CreateClock(request, true);
    else if (verb == QLatin1String("delete-clock"))
        result = DeleteClock(request);
    else
        return ConfigVerbResult::Unknown(QStringLiteral("Unknown verb: %1").arg(verb));
    // Unknown verbs have already returned, so only refusals are logged, together with the verb
    // that was refused.
    if (result.kind == ConfigVerbResult::Kind::Refused)
        SystemLog(QtWarningMsg, "Configuration verb %1 refused: %2", verb, result.text);
    return result;
}

ConfigVerbResult TriggerTable::CreateLocal(const QJsonObject& o) {
    LocalTrigger t;
    t.script = TextField(o, "script");
    t.source = SourceFromText(TextField(o, "source"));
    if (!IsBareScriptName(t.script))
        return BadName();
    // An unrecognised source reads as 0 and the trigger is still created; it then matches no
    // event.
    if (t.source == kClock) {
        t.clock = ClockField(o);
        if (!t.clock.isValid())
            return NoDayTime(o);
    } else {
        t.number = IntField(o, "number");
    }
    // The name was checked above, so AppendLocal's only refusal cannot happen here and the result
    // is always Done.
    AppendLocal(t);
    return ConfigVerbResult::Done();
}

ConfigVerbResult TriggerTable::ModifyLocal(const QJsonObject& o) {
    const int index = IntField(o, "index");
    if (index < 0 || index >= m_locals.size())
        return Refuse(QStringLiteral("No event trigger at index %1").arg(index));
    // The edit starts from the stored trigger, so a source text that names no source keeps the old
    // one.
    LocalTrigger t = m_locals[index];
    t.script = TextField(o, "script");
    if (!IsBareScriptName(t.script))
        return BadName();
    if (const int source = SourceFromText(TextField(o, "source")); source != 0)
        t.source = source;
    if (t.source == kClock) {
        t.clock = ClockField(o);
        if (!t.clock.isValid())
            return NoDayTime(o);
        t.number = 0;
    } else {
        t.number = IntField(o, "number");
        // Switching to an event source sets the clock to midnight; switching to CLOCK clears the
        // number.
        t.clock = QTime(0, 0, 0);
    }
    ReplaceLocal(index, t);
    return ConfigVerbResult::Done();
}

ConfigVerbResult TriggerTable::DeleteLocal(const QJsonObject& o) {
    const int index = IntField(o, "index");
    if (!RemoveLocal(index))
        return Refuse(QStringLiteral("No event trigger at index %1").arg(index));
    return ConfigVerbResult::Done();
}

ConfigVerbResult TriggerTable::CreateClock(const QJsonObject& o, bool modify) {
    const int hh = IntField(o, "hh"), mm = IntField(o, "mm");
    const int ss = IntField(o, "ss"), ff = IntField(o, "ff");
    // The frame may come as a number or as a text, and reads as 0 when missing; only modify-clock
    // uses it.
    const qint64 frame = o.value(QLatin1String("frame")).toVariant().toLongLong();
    const uint32_t old = static_cast<uint32_t>(frame);
    // The range is tested on the 64-bit value before the cast is relied on, so -1 is refused
    // rather than becoming frame 4294967295.
    if (modify && (frame < 0 || frame > UINT32_MAX || m_clocks.find(old) == m_clocks.end()))
        return Refuse(QStringLiteral("No MIDI trigger at frame %1").arg(frame));
    ClockTrigger t;
    t.script = TextField(o, "script");
    if (!IsBareScriptName(t.script))
        return BadName();
    // These bounds match StoreClock's checks, so the marker is valid with msec at most 29 and
    // StoreClock cannot refuse; a marker on another trigger's frame replaces that trigger.
    if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59 || ff < 0 || ff > 29)
        return Refuse(
            QStringLiteral("Marker outside a day: %1:%2:%3.%4").arg(hh).arg(mm).arg(ss).arg(ff));
    t.marker = QTime(hh, mm, ss, ff);
    StoreClock(t, modify ? &old : nullptr);
    return ConfigVerbResult::Done();
}

ConfigVerbResult TriggerTable::DeleteClock(const QJsonObject& o) {
    const qint64 frame = o.value(QLatin1String("frame")).toVariant().toLongLong();
    // Both failures, a frame out of range and a frame with no trigger, get the same refusal.
    if (frame < 0 || frame > UINT32_MAX || !RemoveClock(static_cast<uint32_t>(frame)))
        return Refuse(QStringLiteral("No MIDI trigger at frame %1").arg(frame));
    return ConfigVerbResult::Done();
}

}  // namespace triggers
