#include "platform/ShutdownFlag.h"

#include <atomic>

namespace {
std::atomic<bool> g_shuttingDown{false};  // raised once, never lowered
}  // namespace

namespace app {
bool ShuttingDown() {
    return g_shuttingDown.load();
}

void BeginShutdown() {
    g_shuttingDown.store(true);
}
}  // namespace app
