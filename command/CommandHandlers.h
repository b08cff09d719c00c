#pragma once
// Handlers of the command words, one function each (see CommandTable.h for
// the contract). Every handler checks its arguments in a fixed order, logs
// one "Handling ..." line, sends its one reply and only then acts.

#include "command/CommandTable.h"

namespace commands {
// Global commands (GlobalCommands.cpp, ScriptCommands.cpp).
CommandResult Script(TaskEngine& engine);
CommandResult Trigger(TaskEngine& engine);
CommandResult ShowConsole(TaskEngine& engine);
CommandResult HideConsole(TaskEngine& engine);
CommandResult Terminate(TaskEngine& engine);
CommandResult Transmit(TaskEngine& engine);
CommandResult Destroy(TaskEngine& engine);

// Screen commands: the engine's station is the addressed screen.
// StatusCommands.cpp
CommandResult Status(TaskEngine& engine);
// MediaCommands.cpp
CommandResult Play(TaskEngine& engine);
CommandResult Queue(TaskEngine& engine);
CommandResult FadeTo(TaskEngine& engine);
// TransportCommands.cpp
CommandResult Seek(TaskEngine& engine);
CommandResult Stop(TaskEngine& engine);
CommandResult Pause(TaskEngine& engine);
CommandResult Resume(TaskEngine& engine);
CommandResult Restart(TaskEngine& engine);
CommandResult Wipe(TaskEngine& engine);
CommandResult Volume(TaskEngine& engine);
// TextCommand.cpp
CommandResult Text(TaskEngine& engine);
// OverlayCommands.cpp
CommandResult Color(TaskEngine& engine);
CommandResult Image(TaskEngine& engine);
CommandResult Alpha(TaskEngine& engine);
CommandResult Clear(TaskEngine& engine);
// FadeCommands.cpp
CommandResult FadeOut(TaskEngine& engine);
CommandResult FadeIn(TaskEngine& engine);
}  // namespace commands
