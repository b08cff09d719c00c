#pragma once
// The benchmark's client: round-trip latency of single commands and the
// sustained rate of a window of commands in flight, counting lost replies.

#include <cstdint>

struct LatencyResult {
    double medianUs = 0;
    double p99Us = 0;
    long lost = 0;
};

struct RateResult {
    double perSecond = 0;
    long sent = 0;
    long answered = 0;
};

// `count` sequential round trips ("hello<n>") after a warm-up.
LatencyResult MeasureLatency(uint16_t port, int count);
// `window` commands kept in flight for `seconds`; a reply not back within
// 500 ms counts as lost.
RateResult MeasureRate(uint16_t port, int window, double seconds);
