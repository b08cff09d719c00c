// The set of script engines that stop requests and events go to.
#include <algorithm>

#include "app/Globals.h"
#include "playback/PlayStation.h"
#include "script/ScriptThread.h"

namespace {
template <typename Action>
void ForEachEngine(Action action) {
    if (ScriptThread* system = app::scriptThread)
        action(system);
    // Every station's own engine, while the station has it (the action only posts).
    const int count = std::min(app::stationCount.load(), kMaxScreens);
    for (int i = 0; i < count; ++i)
        if (PlayStation* station = app::stations[i])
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
        list.append({engine, a.statements > 0 ? a.name : QStringLiteral("Idle")});
    };
    if (ScriptThread* system = app::scriptThread)
        add(QStringLiteral("System"), system);
    const int count = std::min(app::stationCount.load(), kMaxScreens);
    for (int i = 0; i < count; ++i)
        if (PlayStation* station = app::stations[i])
            station->WithScriptEngine(
                [&](ScriptThread* engine) { add(QStringLiteral("Screen %1").arg(i + 1), engine); });
    return list;
}
