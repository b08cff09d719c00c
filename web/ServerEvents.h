#pragma once
// Change notices for the browser remotes: "screen", "script", "local" and
// "clock" tell every open event stream which section of the configuration to
// read again. The producers call PostServerEvent on the main thread; it
// returns at once. Start-up installs the one sink, which queues the notice
// for every open event stream of the web server (web/EventStreams.h) and
// builds nothing while none is open; without a sink a notice goes nowhere.

#include <QString>
#include <functional>

using ServerEventSink = std::function<void(const QString& action)>;

// Main thread: hands `action` to the sink, if one is installed.
void PostServerEvent(const QString& action);
// Main thread: installs the sink (an empty function removes it).
void SetServerEventSink(ServerEventSink sink);
