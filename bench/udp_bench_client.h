#pragma once
// The benchmark's client: round-trip latency of single commands and the
// sustained rate of a window of commands in flight, counting lost replies.
// Results accumulate over several rounds so that two servers can be
// measured in alternation under the same machine load.

#include <cstdint>
#include <string>
#include <vector>

struct Samples {
    std::vector<double> roundTripUs;
    long lost = 0;       // replies that never came (both measurements)
    long wrong = 0;      // replies that were not the expected answer
    long sent = 0;       // commands sent by the rate measurement
    long answered = 0;   // ... and answered
    double seconds = 0;  // time spent in the rate measurement

    double Percentile(double q) const;
    double PerSecond() const { return seconds > 0 ? answered / seconds : 0; }
};

// The datagram sent: `command` as it is, or "hello<n>" (an unknown command,
// answered with "[ERR] Invalid command: ...") when it is empty.
// `count` sequential round trips, after a short warm-up.
void MeasureLatency(uint16_t port, const std::string& command, int count, Samples& out);
// `window` commands kept in flight for `seconds`; a reply not back within
// 500 ms counts as lost.
void MeasureRate(uint16_t port, const std::string& command, int window, double seconds,
                 Samples& out);
