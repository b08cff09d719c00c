#pragma once
// The process-wide "shutting down" flag. The main thread raises it once the
// program has decided to end (the main window's Exit, which the forced exit
// also takes, and the end of the event loop), before the event loop quits;
// it is never lowered. Workers read it to refuse new work that would need the
// main thread (the web server answers 503 from then on).

namespace app {
// Any thread.
bool ShuttingDown();
// Any thread (in practice the main thread); raising it twice is harmless.
void BeginShutdown();
}  // namespace app
