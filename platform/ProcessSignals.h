#pragma once
// SIGTERM and SIGINT become a readable event object (an eventfd written by an
// async-signal-safe handler), so a worker can turn them into the orderly exit.

// Installs the handlers once (main thread, before any worker). Returns the fd.
int InstallTerminationSignals();
int TerminationSignalFd();
// Clears the event; returns the number of signals received since the last call.
int DrainTerminationSignals();
