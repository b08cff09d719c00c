/*
 * Records a sink's monitor with parec as raw mono 16-bit samples at 48 kHz. It then finds, with
 * the Goertzel method, which of the given tone frequencies has the most energy.
 */
#include "SinkRecorder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <cmath>
#include <cstdint>

namespace sinkrec {

QByteArray Record(const QString& serverAddress, const QString& sink, int ms) {
    QProcess parec;
    parec.start("parec", {"--server=" + serverAddress, "-d", sink + ".monitor", "--format=s16le",
                          "--rate=48000", "--channels=1", "--raw", "--latency-msec=20"});
    if (!parec.waitForStarted(3000))
        return {};
    QByteArray data;
    // Two bytes per sample at 48 kHz: 500 ms asks for 48000 bytes. The loop allows 3 s beyond ms,
    // and the result is cut to the wanted size.
    const qsizetype wanted = 48000LL * 2 * ms / 1000;
    QElapsedTimer t;
    t.start();
    while (data.size() < wanted && t.elapsed() < ms + 3000) {
        parec.waitForReadyRead(50);
        data += parec.readAllStandardOutput();
    }
    parec.kill();
    parec.waitForFinished(2000);
    return data.left(wanted);
}

// Runs one Goertzel pass per candidate over all n samples and keeps the strongest. The winner
// counts only above 1e-3 × n: for 24000 samples, a power above 24. Empty candidates give 0.
int DominantFrequency(const QByteArray& s16mono, const QList<int>& candidates, double* share) {
    const auto* samples = reinterpret_cast<const int16_t*>(s16mono.constData());
    const qsizetype n = s16mono.size() / 2;
    double total = 0, best = 0;
    int bestHz = 0;
    for (int hz : candidates) {
        // Goertzel: the energy of one frequency.
        const double w = 2.0 * M_PI * hz / 48000.0, coeff = 2.0 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const double s = samples[i] / 32768.0 + coeff * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        total += power;
        if (power > best) {
            best = power;
            bestHz = hz;
        }
    }
    if (share)
        *share = total > 0 ? best / total : 0;
    return best > 1e-3 * static_cast<double>(n) ? bestHz : 0;
}

}  // namespace sinkrec
