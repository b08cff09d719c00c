#pragma once
// Listening to a PulseAudio sink in tests: records its monitor and tells
// which of a few tones dominates the recording.

#include <QByteArray>
#include <QList>
#include <QString>

namespace sinkrec {
// Records `ms` milliseconds from the monitor of `sink` on the server at
// `serverAddress` ("unix:/path/pulse.sock"): mono s16 at 48 kHz.
QByteArray Record(const QString& serverAddress, const QString& sink, int ms);
// The frequency among `candidates` with the most energy in the recording,
// or 0 when it is silent; *share = its part of the candidates' energy.
int DominantFrequency(const QByteArray& s16mono, const QList<int>& candidates,
                      double* share = nullptr);
}  // namespace sinkrec
