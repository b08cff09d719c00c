#include "playback/Events.h"

#include "platform/Log.h"
#include "script/ScriptThread.h"

void RaiseEvent(int kind, int value) {
    SystemLog(QtDebugMsg, "EVENT %1 %2", kind, value);
    // The system engine and every screen engine (the set is kept by the
    // script engines themselves).
    BroadcastEvent(kind, value);
}
