// The set of script engines that stop requests and events go to.
#include <algorithm>

#include "app/Globals.h"
#include "playback/StationTable.h"
#include "playback/PlayStation.h"
#include "script/ScriptThread.h"

namespace {
// Runs the action on the system script thread, if any, then on the engine of every non-null
// station. The shared pointer keeps the table it read alive for the whole loop, even if the table
// is replaced meanwhile.
template <typename Action>
void ForEachEngine(Action action) {
    if (ScriptThread* system = app::scriptThread)
        action(system);
    // Every station's own engine, while the station has it (the action only posts).
    const std::shared_ptr<const StationList> table = app::Stations();
    for (const StationRef& station : *table)
        if (station)
            station->WithScriptEngine(action);
}
}  // namespace

void StopAllScripts() {
    ForEachEngine([](ScriptThread* engine) { engine->StopScript(); });
}

void BroadcastEvent(int kind, int value) {
    ForEachEngine([kind, value](ScriptThread* engine) { engine->PostEvent(kind, value); });
}

QList<EngineScript> ActiveScripts() {
    QList<EngineScript> list;
    auto add = [&list](const QString& engine, const ScriptThread* thread) {
        const ScriptThread::Activity a = thread->CurrentScript();
        // An engine whose current activity has no statements is listed as Idle instead of by
        // script name.
        list.append({engine, a.statements > 0 ? a.name : QStringLiteral("Idle")});
    };
    if (ScriptThread* system = app::scriptThread)
        add(QStringLiteral("System"), system);
    const std::shared_ptr<const StationList> table = app::Stations();
    const int count = static_cast<int>(table->size());
    // Screens are numbered from 1 by their slot in the table, so a null slot leaves a gap instead
    // of shifting the later screens.
    for (int i = 0; i < count; ++i)
        if (const StationRef& station = (*table)[static_cast<size_t>(i)])
            station->WithScriptEngine(
                [&](ScriptThread* engine) { add(QStringLiteral("Screen %1").arg(i + 1), engine); });
    return list;
}
