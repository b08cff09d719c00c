#pragma once
// Handlers of the command words, one function each (see CommandTable.h for
// the contract). Words whose machinery is not part of the program yet answer
// with NotAvailable.

#include "command/CommandTable.h"

namespace commands {
CommandResult Transmit(TaskEngine& engine);
CommandResult ShowConsole(TaskEngine& engine);
CommandResult HideConsole(TaskEngine& engine);
CommandResult Destroy(TaskEngine& engine);
// "[ERR] Command not available yet: <word>" for words still waiting for
// their subsystem (stations, script engines).
CommandResult NotAvailable(TaskEngine& engine);
}  // namespace commands
