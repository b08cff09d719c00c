// UDP command round trips against the real program, compared with a minimal
// echo server measured in the same run (the loopback floor). The client is
// this process; the program and the echo server are processes of their own.
// The two are measured in alternating rounds, so that a change of machine
// load hits both alike. The program is measured with debug logging off and
// on (one DEBUG line per command, written by its main thread).
//
// Mode "status" measures the status command instead (it reads a station's
// published state and formats its reply): against a program with two
// screens, first idle, then with both screens playing a 720p clip.
//
//   udp_bench [path/to/quilvane] [rounds] [hello|status]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "udp_bench_client.h"
#include "udp_bench_peers.h"

namespace {
constexpr int kRoundTrips = 4000;     // per round
constexpr double kRateSeconds = 1.0;  // per round
constexpr int kWindow = 16;

void Round(uint16_t port, const std::string& command, Samples& out) {
    MeasureLatency(port, command, kRoundTrips, out);
    MeasureRate(port, command, kWindow, kRateSeconds, out);
}

// The program and the floor in alternating rounds.
void Alternate(uint16_t program, uint16_t echo, const std::string& command, int rounds,
               Samples& measured, Samples& floor) {
    for (int i = 0; i < rounds; ++i) {
        Round(echo, "", floor);
        Round(program, command, measured);
    }
}

void Print(const char* name, const Samples& s, const Samples* floor) {
    std::printf("%-24s median %7.1f us  p99 %7.1f us  %8.0f commands/s  lost %ld  wrong %ld", name,
                s.Percentile(0.5), s.Percentile(0.99), s.PerSecond(), s.lost, s.wrong);
    if (floor) {
        std::printf("   p99 x%.2f  rate x%.2f", s.Percentile(0.99) / floor->Percentile(0.99),
                    s.PerSecond() / floor->PerSecond());
    }
    std::printf("\n");
}

// The log is written by the program's main thread from a queue: how far it
// lags behind the commands shows whether it keeps up.
void PrintLogLag(const ProgramPeer& peer, long before, long during) {
    const auto end = std::chrono::steady_clock::now();
    long now = peer.LogLines();
    bool stable = false;
    while (!stable && std::chrono::steady_clock::now() - end < std::chrono::seconds(30)) {
        const long last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        now = peer.LogLines();
        stable = now == last;
    }
    const double lag =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
    std::printf("%-24s log lines: %ld during the run, %ld after %.1f s more%s\n", "", during,
                now - before, lag, stable ? " (all written)" : " (still writing)");
}

// Where a round trip's two ends run decides most of its time: on one
// processor the hand-over is immediate, across two it costs a wake-up of the
// other. Left to the scheduler, the floor and the program land differently
// from run to run, so both are measured the same way: the client on the
// first processor, the echo server and the program's command thread on the
// second (a controller's datagrams arrive from elsewhere, too).
void Place(const ProgramPeer& program, const EchoPeer& echo) {
    if (std::thread::hardware_concurrency() < 2) {
        std::printf("placement: one processor, nothing pinned\n");
        return;
    }
    const pid_t network = program.ThreadNamed("Network");
    const bool ok =
        PinToCpu(0, 0) && PinToCpu(echo.Pid(), 1) && network > 0 && PinToCpu(network, 1);
    std::printf(
        "placement: client on CPU 0, echo server and the program's command thread "
        "on CPU 1%s\n",
        ok ? "" : " (FAILED: left to the scheduler)");
}

// The goal for command round trips with the debug log off.
bool MeetsGoal(const Samples& s, const Samples& floor) {
    const bool ok = s.Percentile(0.99) <= 1.5 * floor.Percentile(0.99) && s.PerSecond() >= 20000 &&
                    s.lost == 0 && s.wrong == 0;
    std::printf(
        "%-24s goal (p99 within 1.5x of the floor, at least 20000 commands/s, nothing "
        "lost or wrong): %s\n",
        "", ok ? "MET" : "NOT MET");
    return ok;
}

bool Compare(const std::string& program, bool debug, int rounds, bool& met) {
    ProgramPeer peer(program, debug);
    EchoPeer echo;
    if (!peer.WaitReady(20000)) {
        std::fprintf(stderr, "program did not answer on its command port: %s\n", program.c_str());
        return false;
    }
    Place(peer, echo);
    Samples floor;
    Samples measured;
    const long before = peer.LogLines();
    Alternate(peer.Port(), echo.Port(), "", rounds, measured, floor);
    const long during = peer.LogLines() - before;
    Print("echo server (floor)", floor, nullptr);
    Print(debug ? "program, debug log on" : "program, debug log off", measured, &floor);
    PrintLogLag(peer, before, during);
    if (!debug)
        met = MeetsGoal(measured, floor);
    return true;
}
// Polls "status screen=<n>" until its reply names the file.
bool WaitPlaying(uint16_t port, int screen, const std::string& file) {
    const std::string line = "status screen=" + std::to_string(screen);
    for (int i = 0; i < 100; ++i) {
        if (AskOnce(port, line).find("FILE={" + file + "}") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool StatusMode(const std::string& program, int rounds) {
    ProgramPeer peer(program, false, 2);
    EchoPeer echo;
    if (!peer.WaitReady(20000)) {
        std::fprintf(stderr, "program did not answer on its command port: %s\n", program.c_str());
        return false;
    }
    Place(peer, echo);
    std::printf("reply: %s", AskOnce(peer.Port(), "status").c_str());
    Samples floor, idle;
    long before = peer.LogLines();
    Alternate(peer.Port(), echo.Port(), "status", rounds, idle, floor);
    Print("echo server (floor)", floor, nullptr);
    Print("status, screens idle", idle, &floor);
    MeetsGoal(idle, floor);
    PrintLogLag(peer, before, peer.LogLines() - before);  // one "Handling Status" line each

    const std::string clip = "bench720.mp4";
    if (!MakeClip(peer.Home() + "/" + clip, 1280, 720, 5)) {
        std::printf("no 720p clip could be made (gst-launch-1.0); playing case skipped\n");
        return true;
    }
    for (int screen : {1, 2})
        AskOnce(peer.Port(), "play " + clip + " loop=1 screen=" + std::to_string(screen));
    if (!WaitPlaying(peer.Port(), 1, clip) || !WaitPlaying(peer.Port(), 2, clip)) {
        std::printf("the screens did not start playing; playing case skipped\n");
        return true;
    }
    std::printf("reply: %s", AskOnce(peer.Port(), "status").c_str());
    Samples floor2, playing;
    before = peer.LogLines();
    Alternate(peer.Port(), echo.Port(), "status", rounds, playing, floor2);
    Print("echo server (floor)", floor2, nullptr);
    Print("status, both playing 720p", playing, &floor2);
    MeetsGoal(playing, floor2);
    PrintLogLag(peer, before, peer.LogLines() - before);
    // A closing session logs the frames it dropped for lateness, if any.
    for (int screen : {1, 2}) AskOnce(peer.Port(), "stop screen=" + std::to_string(screen));
    for (int screen : {1, 2}) WaitPlaying(peer.Port(), screen, "");  // FILE={}: stopped
    std::this_thread::sleep_for(std::chrono::milliseconds(500));     // closed and logged
    const std::vector<std::string> drops = peer.LogLinesWith("video frames that came too late");
    std::printf("%-24s frames dropped by the playing screens: %s\n", "",
                drops.empty() ? "none" : "");
    for (const std::string& line : drops) std::printf("%-24s %s\n", "", line.c_str());
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : QUILVANE_BUILD_DIR "/quilvane";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string mode = argc > 3 ? argv[3] : "hello";
    if (mode == "status")
        return StatusMode(program, rounds) ? 0 : 1;
    bool met = false;
    for (bool debug : {false, true}) {
        if (!Compare(program, debug, rounds, met))
            return 1;
    }
    return met ? 0 : 2;
}
