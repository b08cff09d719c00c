// The trigger lists in the configuration file, and starting a trigger's
// script on the system engine.

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "app/Globals.h"
#include "app/Settings.h"
#include "inputs/MidiTimecode.h"
#include "inputs/TriggerTable.h"
#include "platform/Log.h"
#include "script/ScriptFiles.h"
#include "script/ScriptThread.h"

namespace triggers {
namespace {
// Event triggers keep their time as "hh:mm:ss"; the seconds are written and read back, but
// matching uses only the hours and minutes.
const QString kClockFormat = QStringLiteral("hh:mm:ss");
// Clock markers keep the frame in the milliseconds field, so frame 5 at ten o'clock is written as
// "10:00:00.005" and read back with msec 5.
const QString kMarkerFormat = QStringLiteral("hh:mm:ss.zzz");
}  // namespace

void StartOnSystemEngine(const QString& name) {
    const QString path = QDir::toNativeSeparators(ScriptFilePath(app::Config()->scriptPath, name));
    ScriptThread* system = app::scriptThread.load();
    // A null engine pointer and a start that StartFromFile refuses end in the same warning, and
    // nothing is retried.
    if (!system || !system->StartFromFile(path, name, false))
        SystemLog(QtWarningMsg, "Script engine not running for %1", name);
}

void TriggerTable::Load(QSettings& settings) {
    // Both lists are cleared first, so a load replaces what the table held rather than adding to
    // it; lastFired is not in the file and stays null.
    m_locals.clear();
    m_clocks.clear();
    const int locals = settings.beginReadArray(QStringLiteral("LocalTrigger"));
    for (int i = 0; i < locals; ++i) {
        settings.setArrayIndex(i);
        LocalTrigger t;
        t.script = settings.value(QStringLiteral("Script")).toString();
        t.source = settings.value(QStringLiteral("Source"), 0).toInt();
        t.number = settings.value(QStringLiteral("Number"), 0).toInt();
        // A Clock value that does not parse yields an invalid QTime; the trigger is still kept,
        // and OnMinute skips it.
        t.clock =
            QTime::fromString(settings.value(QStringLiteral("Clock")).toString(), kClockFormat);
        // Source and number are not checked: a missing source reads as 0 and then matches no
        // event. The log counts entries from 1.
        if (!IsBareScriptName(t.script)) {
            SystemLog(QtWarningMsg, "Event trigger %1 ignored: invalid script name \"%2\"", i + 1,
                      t.script);
            continue;
        }
        m_locals.append(t);
    }
    settings.endArray();
    const int clocks = settings.beginReadArray(QStringLiteral("ClockTrigger"));
    for (int i = 0; i < clocks; ++i) {
        settings.setArrayIndex(i);
        ClockTrigger t;
        t.script = settings.value(QStringLiteral("Script")).toString();
        const QString marker = settings.value(QStringLiteral("Marker")).toString();
        t.marker = QTime::fromString(marker, kMarkerFormat);
        // These are the same checks as in StoreClock: a marker that does not parse, or whose frame
        // field is above 29, is dropped.
        if (!IsBareScriptName(t.script) || !t.marker.isValid() || t.marker.msec() > 29) {
            SystemLog(QtWarningMsg, "MIDI trigger %1 ignored: marker \"%2\", script \"%3\"", i + 1,
                      marker, t.script);
            continue;
        }
        // Entries of the same frame: the last one read stays.
        m_clocks[midi::FrameNumber(t.marker)] = t;
    }
    settings.endArray();
}

void TriggerTable::Save(QSettings& settings) const {
    // The array is removed before it is rewritten, so entries beyond the new count, left from a
    // longer earlier list, do not survive.
    settings.remove(QStringLiteral("LocalTrigger"));
    settings.beginWriteArray(QStringLiteral("LocalTrigger"), static_cast<int>(m_locals.size()));
    for (int i = 0; i < m_locals.size(); ++i) {
        const LocalTrigger& t = m_locals[i];
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Script"), t.script);
        settings.setValue(QStringLiteral("Source"), t.source);
        settings.setValue(QStringLiteral("Number"), t.number);
        settings.setValue(QStringLiteral("Clock"), t.clock.toString(kClockFormat));
    }
    settings.endArray();
    settings.remove(QStringLiteral("ClockTrigger"));
    settings.beginWriteArray(QStringLiteral("ClockTrigger"), static_cast<int>(m_clocks.size()));
    // Clock triggers are written in frame order, which is the map's order, whatever order they
    // were created in.
    int i = 0;
    for (const auto& [frame, t] : m_clocks) {
        settings.setArrayIndex(i++);
        settings.setValue(QStringLiteral("Script"), t.script);
        settings.setValue(QStringLiteral("Marker"), t.marker.toString(kMarkerFormat));
    }
    settings.endArray();
}

}  // namespace triggers
