// UDP command round trips against the real program, compared with a minimal
// echo server measured in the same run (the loopback floor). The client is
// this process; the program and the echo server run as their own processes.
// The program is measured twice: with debug logging on (one DEBUG line per
// command) and off.
//
//   udp_bench [path/to/quilvane] [seconds per rate run]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "udp_bench_client.h"
#include "udp_bench_peers.h"

namespace {
constexpr int kRoundTrips = 20000;
constexpr int kWindow = 16;

struct Figures {
    LatencyResult latency;
    RateResult rate;
};

Figures Measure(uint16_t port, double seconds) {
    return {MeasureLatency(port, kRoundTrips), MeasureRate(port, kWindow, seconds)};
}

void Print(const char* name, const Figures& f, const Figures* floor) {
    std::printf("%-24s median %7.1f us  p99 %7.1f us  %9.0f commands/s  lost %ld/%ld", name,
                f.latency.medianUs, f.latency.p99Us, f.rate.perSecond,
                f.latency.lost + (f.rate.sent - f.rate.answered), f.rate.sent + kRoundTrips);
    if (floor) {
        std::printf("   p99 x%.2f  rate x%.2f", f.latency.p99Us / floor->latency.p99Us,
                    f.rate.perSecond / floor->rate.perSecond);
    }
    std::printf("\n");
}
}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : QUILVANE_BUILD_DIR "/quilvane";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;

    Figures echo;
    {
        EchoPeer peer;
        echo = Measure(peer.Port(), seconds);
    }
    Print("echo server (floor)", echo, nullptr);

    for (bool debug : {true, false}) {
        ProgramPeer peer(program, debug);
        if (!peer.WaitReady(20000)) {
            std::fprintf(stderr, "program did not answer on its command port: %s\n",
                         program.c_str());
            return 1;
        }
        const long before = peer.LogLines();
        const Figures f = Measure(peer.Port(), seconds);
        const long during = peer.LogLines() - before;
        Print(debug ? "program, debug log on" : "program, debug log off", f, &echo);
        // The log is written by the program's main thread from a queue; how
        // far it lagged behind shows whether it keeps up with the commands.
        const auto end = std::chrono::steady_clock::now();
        long last = -1;
        long now = peer.LogLines();
        bool stable = false;
        while (!stable && std::chrono::steady_clock::now() - end < std::chrono::seconds(30)) {
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            now = peer.LogLines();
            stable = now == last;
        }
        const double lag =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
        std::printf("%-24s log lines: %ld during the run, %ld after %.1f s%s\n", "", during,
                    now - before, lag, stable ? " (all written)" : " (still writing)");
    }
    std::printf("goal: p99 within 1.5x of the floor, at least 20000 commands/s, nothing lost\n");
    return 0;
}
