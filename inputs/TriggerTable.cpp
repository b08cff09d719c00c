// The trigger lists, their edits, and the matching of events, the wall
// clock and MIDI timecode.

#include "inputs/TriggerTable.h"

#include <QDateTime>
#include <QSettings>

#include "app/Settings.h"
#include "inputs/MidiTimecode.h"
#include "platform/Log.h"
#include "web/ServerEvents.h"

namespace triggers {

// Any value other than the four sources, 0 included, gives "INVALID".
QString SourceText(int source) {
    switch (source) {
        case kNetwork:
            return QStringLiteral("NETWORK");
        case kJoystick:
            return QStringLiteral("JOYSTICK");
        case kInput:
            return QStringLiteral("INPUT");
        case kClock:
            return QStringLiteral("CLOCK");
        default:
            return QStringLiteral("INVALID");
    }
}

// The match is exact, so "network" or "INVALID" gives 0, a value that no event kind uses.
int SourceFromText(const QString& name) {
    for (int source : {kNetwork, kJoystick, kInput, kClock})
        if (name == SourceText(source))
            return source;
    return 0;
}

// This is a twelve-hour display: 13:05 gives "01:05 PM".
QString ClockText(const QTime& time) {
    return time.toString(QStringLiteral("hh:mm AP"));
}

QString ValueText(const LocalTrigger& trigger) {
    return trigger.source == kClock ? ClockText(trigger.clock) : QString::number(trigger.number);
}

// Any "..", even inside a name such as "a..b", is refused, along with both separators, characters
// below 0x20 and 0x7F.
bool IsBareScriptName(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            return false;
    return true;
}

TriggerTable::TriggerTable(QObject* parent) : QObject(parent), m_start(StartOnSystemEngine) {}

// The file is written and flushed before the remotes and the changed() listeners hear of the edit,
// so anything they read back is already stored.
void TriggerTable::Commit(List list) {
    if (m_store) {
        Save(*m_store);
        FlushSettings(*m_store);
    }
    PostServerEvent(list == List::Local ? QStringLiteral("local") : QStringLiteral("clock"));
    emit changed(list);
}

bool TriggerTable::AppendLocal(const LocalTrigger& trigger) {
    if (!IsBareScriptName(trigger.script))
        return false;
    m_locals.append(trigger);
    // A new trigger has not fired yet, so a CLOCK trigger set for a later minute today still fires
    // today.
    m_locals.last().lastFired = QDate();
    Commit(List::Local);
    return true;
}

bool TriggerTable::ReplaceLocal(int index, const LocalTrigger& trigger) {
    if (index < 0 || index >= m_locals.size() || !IsBareScriptName(trigger.script))
        return false;
    m_locals[index] = trigger;
    // A replaced trigger counts as new: editing one that already fired today lets it fire again
    // today at its minute.
    m_locals[index].lastFired = QDate();
    Commit(List::Local);
    return true;
}

bool TriggerTable::RemoveLocal(int index) {
    if (index < 0 || index >= m_locals.size())
        return false;
    m_locals.removeAt(index);
    Commit(List::Local);
    return true;
}

bool TriggerTable::StoreClock(const ClockTrigger& trigger, const uint32_t* oldFrame) {
    const QTime& m = trigger.marker;
    if (!IsBareScriptName(trigger.script) || !m.isValid() || m.msec() > 29)
        return false;
    // A modification fails, leaving the map unchanged, when no trigger is at oldFrame. Otherwise
    // the old entry goes and the new one is stored under its own frame, replacing any trigger
    // already there.
    if (oldFrame) {
        if (m_clocks.find(*oldFrame) == m_clocks.end())
            return false;
        m_clocks.erase(*oldFrame);
    }
    m_clocks[midi::FrameNumber(m)] = trigger;
    Commit(List::Clock);
    return true;
}

bool TriggerTable::RemoveClock(uint32_t frame) {
    // std::map::erase returns the number of entries removed; it is 0 for a frame without a
    // trigger, and then nothing is saved or signalled.
    if (m_clocks.erase(frame) == 0)
        return false;
    Commit(List::Clock);
    return true;
}

void TriggerTable::OnEvent(int kind, int value) {
    QString label;
    switch (kind) {
        case kNetwork:
            label = QStringLiteral("NETWORK TRIGGER %1 RECEIVED");
            break;
        case kJoystick:
            label = QStringLiteral("JOYSTICK TRIGGER %1 RECEIVED");
            break;
        case kInput:
            label = QStringLiteral("INPUT TRIGGER %1 RECEIVED");
            break;
        // CLOCK and unknown kinds match nothing here; CLOCK triggers are matched by OnMinute.
        default:
            return;
    }
    label = label.arg(value);
    // Each start replaces the system engine's script: the last match is left running.
    const QList<LocalTrigger> matching = m_locals;  // a start may not edit what is walked
    for (const LocalTrigger& t : matching) {
        if (t.source != kind || t.number != value)
            continue;
        SystemLog(QtInfoMsg, "%1 (%2)", label, t.script);
        m_start(t.script);
    }
}

void TriggerTable::OnMinute(const QDateTime& now) {
    const QDate today = now.date();
    // This is the count of minutes since midnight: 14:30 gives 870, which is compared with the
    // trigger's own hours and minutes.
    const int minute = now.time().hour() * 60 + now.time().minute();
    for (LocalTrigger& t : m_locals) {
        if (t.source != kClock || !t.clock.isValid() || t.lastFired == today)
            continue;
        if (t.clock.hour() * 60 + t.clock.minute() != minute)
            continue;
        // The date is set before the start, so a second call within the same minute and day does
        // not start the script again.
        t.lastFired = today;
        SystemLog(QtInfoMsg, "CLOCK TRIGGER %1 DETECTED (%2)", ClockText(t.clock), t.script);
        m_start(t.script);
    }
}

void TriggerTable::OnTimecode(const QTime& timecode) {
    const uint32_t frame = midi::FrameNumber(timecode);
    // A jump back, or forward by more than ten frames, skips what lies between.
    if (frame < m_lastFrame || frame > m_lastFrame + 10)
        m_lastFrame = frame;
    // For example, with a last frame of 100, a timecode at frame 103 checks 101, 102 and then 103.
    // A timecode at frame 115 resets the last frame to 115, so only 115 is checked.
    if (frame != 0)
        for (uint32_t n = m_lastFrame + 1; n < frame; ++n) CheckFrame(n, timecode);
    CheckFrame(frame, timecode);
    // The last frame is recorded even when no trigger matched, so the next timecode fills in from
    // here.
    m_lastFrame = frame;
}

void TriggerTable::CheckFrame(uint32_t frame, const QTime& received) {
    const auto it = m_clocks.find(frame);
    if (it == m_clocks.end())
        return;
    // Filled-in frames report the timecode that was received.
    SystemLog(QtInfoMsg, "MIDI TRIGGER %1 DETECTED (%2)", midi::FrameText(received),
              it->second.script);
    m_start(it->second.script);
}

}  // namespace triggers
