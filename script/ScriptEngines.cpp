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
