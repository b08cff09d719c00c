// Commands for the script engines: run a script file on the system engine
// or on a screen's engine, raise a network trigger, stop every script.

#include <algorithm>

#include "app/Globals.h"
#include "app/Settings.h"
#include "command/CommandHandlers.h"
#include "command/HandlerSupport.h"
#include "platform/Log.h"
#include "platform/MainHub.h"
#include "playback/Events.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "script/ScriptThread.h"

namespace commands {
namespace {
// Hands the script to the engine; false when the engine does not run.
bool StartOn(int screen, const QString& path, const QString& name) {
    bool started = false;
    if (screen == 0) {
        if (ScriptThread* system = app::scriptThread)
            started = system->StartFromFile(path, name, false);
    } else if (const StationRef station = app::StationOfScreen(screen)) {
        station->WithScriptEngine(
            [&](ScriptThread* engine) { started = engine->StartFromFile(path, name, false); });
    }
    return started;
}
}  // namespace

// script <name> [screen]: <name>.TXT of the script folder on the system
// engine, or on the engine of the screen given as the second argument (the
// line's own screen plays no part).
CommandResult Script(TaskEngine& engine) {
    const int count = TokenCount(engine);
    if (count < 2)
        return CommandResult::Error("Missing script name");
    const QByteArray name = engine.Arg(1);
    int screen = 0;
    if (count >= 3) {
        const QByteArray screenText = engine.Arg(2);
        if (!TaskEngine::ReadInt(screenText, screen))
            return CommandResult::Error("Malformed script screen " + screenText);
        if (!app::StationOfScreen(screen))
            return CommandResult::Error("Invalid script screen " + QByteArray::number(screen));
    }
    const QString scriptName = QString::fromUtf8(name);
    const QString path = TaskEngine::ResolveMediaFile(
        engine.Config(), scriptName, QStringLiteral("ScriptPath"), QStringLiteral(".TXT"));
    if (path.isEmpty())
        return CommandResult::Error("Invalid script name {" + name + "}");
    if (screen != 0) {
        SystemLog(QtInfoMsg, "Handling Script %1 Screen %2", name, screen);
        engine.SendReply("[OK] script {%s} screen %d", name.constData(), screen);
    } else {
        SystemLog(QtInfoMsg, "Handling Script %1", name);
        engine.SendReply("[OK] script {%s}", name.constData());
    }
    if (!StartOn(screen, path, scriptName))
        SystemLog(QtWarningMsg, "Script engine not running for %1", scriptName);
    return CommandResult::Ok();
}

// trigger <n>: event NETWORK n for every script engine, and for the main
// window's event triggers.
CommandResult Trigger(TaskEngine& engine) {
    if (TokenCount(engine) < 2)
        return CommandResult::Error("Missing index");
    int index = 0;
    if (!TaskEngine::ReadInt(engine.Arg(1), index))
        return CommandResult::Error("Invalid index");
    SystemLog(QtInfoMsg, "Handling Trigger(Index=%1)", index);
    engine.SendReply("[OK] trigger %d", index);
    BroadcastEvent(event::Network, index);
    PostMainWindow(code::Trigger, event::Network, index);
    return CommandResult::Ok();
}

CommandResult Terminate(TaskEngine& engine) {
    SystemLog(QtInfoMsg, "Handling Terminate");
    engine.SendReply("[OK] terminate");
    StopAllScripts();
    return CommandResult::Ok();
}

}  // namespace commands
