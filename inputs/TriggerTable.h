#pragma once
// The event triggers and the MIDI clock triggers: the two lists, their file
// and JSON forms, the verbs that edit them, and the matching that starts
// their scripts on the system engine.
//
// Main thread only: events, timecode and the wall clock arrive as queued
// calls or on the main window's timer, and the System Control tab, the
// configuration file and the JSON documents are main-thread objects. The only
// step to another thread is the script start (ScriptThread::StartFromFile).

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>
#include <map>

#include "app/Documents.h"

class QDateTime;
class QJsonObject;
class QSettings;

namespace triggers {

// Sources of event triggers; 4 to 6 equal the script engines' event kinds.
constexpr int kNetwork = 4;
constexpr int kJoystick = 5;
constexpr int kInput = 6;
constexpr int kClock = 7;

struct LocalTrigger {
    QString script;
    QTime clock;  // CLOCK: its hours and minutes; plays no part for the other sources
    int source = 0;
    int number = 0;
    // CLOCK: the date it last fired, so that it fires once a day even when
    // the machine was off or asleep at its minute on other days. Not stored.
    QDate lastFired;
};

struct ClockTrigger {
    QString script;
    QTime marker;  // hours, minutes, seconds; the frame in the milliseconds field
};

// "NETWORK", "JOYSTICK", "INPUT", "CLOCK", or "INVALID" for any other value.
QString SourceText(int source);
// The source of an exact (upper-case) name; 0 when it names none.
int SourceFromText(const QString& name);
// The trigger's value as the tables show it: the number, or for CLOCK the time "hh:mm AP".
QString ValueText(const LocalTrigger& trigger);
// "hh:mm AP" (12-hour clock).
QString ClockText(const QTime& time);
// True for a script name that stays inside the script folder: not empty, no
// path separator, no "..", no NUL or other control character.
bool IsBareScriptName(const QString& name);

// Starts the script `name` on the system engine (main thread).
using ScriptStarter = std::function<void(const QString& name)>;
// The script folder's "<name>.TXT" on the system engine, replacing what runs there.
void StartOnSystemEngine(const QString& name);

class TriggerTable : public QObject {
    Q_OBJECT
  public:
    enum class List { Local, Clock };

    explicit TriggerTable(QObject* parent = nullptr);

    // Where scripts are started (StartOnSystemEngine unless set).
    void SetStarter(ScriptStarter starter) { m_start = std::move(starter); }
    // The file every change is saved to; nullptr saves nothing.
    void SetStore(QSettings* settings) { m_store = settings; }

    const QList<LocalTrigger>& Locals() const { return m_locals; }
    const std::map<uint32_t, ClockTrigger>& Clocks() const { return m_clocks; }

    // Edits. Each one that changes a list saves both lists, notifies the
    // browser remotes and emits changed(); false when nothing changed (an
    // index outside the list, a frame without a trigger, a script name
    // that is not a bare name, a time outside a day).
    bool AppendLocal(const LocalTrigger& trigger);
    bool ReplaceLocal(int index, const LocalTrigger& trigger);
    bool RemoveLocal(int index);
    // Stores `trigger` under its marker's frame, replacing what is there;
    // with `oldFrame` the trigger there is removed first (a modification).
    bool StoreClock(const ClockTrigger& trigger, const uint32_t* oldFrame = nullptr);
    bool RemoveClock(uint32_t frame);

    // The configuration file's arrays "LocalTrigger" and "ClockTrigger".
    void Load(QSettings& settings);
    void Save(QSettings& settings) const;

    // The configuration document's "local" and "clock" members.
    QJsonArray LocalJson() const;
    QJsonArray ClockJson() const;
    // A configuration verb; Unknown when it is none of the trigger verbs.
    ConfigVerbResult ApplyVerb(const QJsonObject& request);

    // Matching.
    // An event of kind `kind` (NETWORK, JOYSTICK or INPUT) with value `value`.
    void OnEvent(int kind, int value);
    // A new minute of the wall clock: CLOCK event triggers of that minute.
    void OnMinute(const QDateTime& now);
    // A received timecode (frames in the milliseconds field): the clock
    // triggers of its frame and of the frames skipped since the last one.
    void OnTimecode(const QTime& timecode);
    uint32_t LastFrame() const { return m_lastFrame; }

  signals:
    void changed(triggers::TriggerTable::List list);

  private:
    void Commit(List list);
    ConfigVerbResult CreateLocal(const QJsonObject& request);
    ConfigVerbResult ModifyLocal(const QJsonObject& request);
    ConfigVerbResult DeleteLocal(const QJsonObject& request);
    ConfigVerbResult CreateClock(const QJsonObject& request, bool modify);
    ConfigVerbResult DeleteClock(const QJsonObject& request);
    void CheckFrame(uint32_t frame, const QTime& received);

    QList<LocalTrigger> m_locals;               // in creation order
    std::map<uint32_t, ClockTrigger> m_clocks;  // by frame number
    uint32_t m_lastFrame = 0;                   // frame of the last timecode processed
    ScriptStarter m_start;
    QSettings* m_store = nullptr;
};

}  // namespace triggers
