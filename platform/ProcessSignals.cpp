/*
 * Turns SIGTERM and SIGINT into a count on a nonblocking eventfd: the handler only writes 1, which
 * is async-signal-safe, and the kernel adds up the writes until DrainTerminationSignals reads and
 * zeroes them.
 */
#include "platform/ProcessSignals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace {
int g_fd = -1;  // set once before any worker exists

void OnTermination(int) {
    uint64_t one = 1;
    ssize_t n = ::write(g_fd, &one, sizeof one);
    (void)n;
}
}  // namespace

int InstallTerminationSignals() {
    if (g_fd >= 0)
        return g_fd;
    g_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    struct sigaction sa {};
    sa.sa_handler = OnTermination;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    return g_fd;
}

int TerminationSignalFd() {
    return g_fd;
}

int DrainTerminationSignals() {
    uint64_t count = 0;
    // With no signal pending the nonblocking read fails, so the result is 0.
    if (g_fd < 0 || ::read(g_fd, &count, sizeof count) != sizeof count)
        return 0;
    return static_cast<int>(count);
}
