/*
 * Starts the program in three steps: preparing its home, waiting for the web server, then waiting
 * for the screens. The first step that fails returns false.
 */
#include "WebProgramSuite.h"

bool StartWebProgram(ProgramInstance& program, bool withScreens, const PrepareHome& prepare) {
    if (prepare && !prepare(program))
        return false;
    if (!program.Start(QStringLiteral("Web Server listening on port")))
        return false;
    return !withScreens || program.WaitForLine(QStringLiteral("Checking clock events"), 20000);
}
