#pragma once
// What the benches that drive the console in their own process share: the
// GUI thread's 10 ms timer and how late its ticks come, the percentiles of a
// set of figures, and a playing station put on a screen of a given size.

#include <cstddef>
#include <vector>

class PlayStation;

namespace guitimer {
constexpr int kIntervalMs = 10;

struct Spread {
    size_t count = 0;
    double p50 = 0, p99 = 0, max = 0;
};

// p50, p99 and max of `ms`.
Spread Summarise(std::vector<double> ms);

// Runs the 10 ms timer on the calling (GUI) thread for `ms`, with its event
// loop running, and returns how late each tick came after the one before
// (beyond the interval), in milliseconds.
Spread MeasureLateness(int ms);

// Starts station `index` on a `width` x `height` screen to the right of the
// ones before it and adds it to the station table.
PlayStation* AddStation(int index, int width, int height);
}  // namespace guitimer
