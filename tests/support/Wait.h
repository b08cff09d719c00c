#pragma once
// Waiting in tests: pumps the event loop (queued calls, timers, window
// updates) until a condition holds or the time-out passes.

#include <functional>

namespace testwait {
bool Until(const std::function<bool()>& done, int timeoutMs = 5000);
void Pump(int ms);
}  // namespace testwait
