// The set of script engines that stop requests and events go to.
#include "app/Globals.h"
#include "script/ScriptThread.h"

namespace {
template <typename Action>
void ForEachEngine(Action action) {
    if (app::scriptThread)
        action(app::scriptThread);
    // EXTENSION POINT (screen engines): every station's own ScriptThread
    // belongs here too, e.g. for i < app::stationCount:
    //     if (app::stations[i] && app::stations[i]->ScriptEngine()) action(...);
    // to be filled in when PlayStation exists.
}
}  // namespace

void StopAllScripts() {
    ForEachEngine([](ScriptThread* engine) { engine->StopScript(); });
}

void BroadcastEvent(int kind, int value) {
    ForEachEngine([kind, value](ScriptThread* engine) { engine->PostEvent(kind, value); });
}
