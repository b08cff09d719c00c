#pragma once
// Audio outputs the system reports (the sinks of the PulseAudio server, or of
// PipeWire's PulseAudio server, through GStreamer's PulseAudio device
// provider): description as name, sink name as identifier.

#include <QList>
#include <QString>

#include "app/Globals.h"

// Initialises GStreamer once for the process. False (with the reason) on failure.
bool InitMediaFramework(QString* error = nullptr);

// The sinks in the order the server lists them; an empty list when there is
// no audio server.
QList<AudioDevice> EnumerateAudioSinks();
