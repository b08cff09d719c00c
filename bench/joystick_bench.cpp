// What the idle joystick thread costs: wake-ups and processor time of the
// thread over a quiet spell, with no joystick and with one (virtual) open.
// The baseline, measured in the same run, is a thread that waits the way
// SDL offers, in SDL_WaitEvent, under the same two conditions. The two
// never run at once (SDL belongs to one thread at a time); rounds alternate
// baseline and joystick thread so that a change of machine load hits both.
//
// Figures come from /proc/self/task/TID: utime + stime (stat) and the
// context switches (status); a thread that sleeps and wakes counts one
// switch per wake-up.
//
//   joystick_bench [seconds per case] [rounds]

#include <SDL.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "inputs/JoystickThread.h"

namespace {
struct Usage {
    long ticks = 0;     // utime + stime, in clock ticks
    long switches = 0;  // voluntary + involuntary context switches
};

Usage Read(int tid) {
    Usage u;
    const std::string base = "/proc/self/task/" + std::to_string(tid);
    std::ifstream stat(base + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f[15];
    for (std::string& x : f) fields >> x;
    u.ticks = std::atol(f[11].c_str()) + std::atol(f[12].c_str());  // fields 14 and 15
    std::ifstream status(base + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            u.switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return u;
}

struct Figures {
    double wakeups = 0;  // per second
    double cpu = 0;      // percent of one processor
};

Figures Measure(int tid, double seconds) {
    const Usage a = Read(tid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Usage b = Read(tid);
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return {(b.switches - a.switches) / seconds, 100.0 * (b.ticks - a.ticks) / hz / seconds};
}

// A thread that owns SDL and waits in SDL_WaitEvent; `plugged` opens a
// virtual joystick first.
Figures Baseline(bool plugged, double seconds) {
    std::atomic<int> tid{0};
    std::atomic<bool> ready{false};
    std::thread t([&] {
        tid = static_cast<int>(::syscall(SYS_gettid));
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_Init(SDL_INIT_JOYSTICK) != 0) {
            std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
            std::exit(1);
        }
        SDL_JoystickEventState(SDL_ENABLE);
        if (plugged)
            SDL_JoystickOpen(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_ARCADE_PAD, 2, 8, 1));
        ready = true;
        SDL_Event e;
        while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {
        }
        SDL_Quit();
    });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the start
    const Figures f = Measure(tid, seconds);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    t.join();
    return f;
}

Figures Joystick(bool plugged, double seconds) {
    JoystickThread thread;
    if (!thread.Start()) {
        std::fprintf(stderr, "the joystick thread did not start\n");
        std::exit(1);
    }
    if (plugged)
        thread.RunOnThread(
            [] { SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_ARCADE_PAD, 2, 8, 1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Figures f = Measure(thread.ThreadId(), seconds);
    thread.Stop();
    return f;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    std::printf("%-41s %10s %10s\n", "case", "wake-ups/s", "CPU %");
    for (int round = 1; round <= rounds; ++round) {
        for (bool plugged : {false, true}) {
            const char* what = plugged ? "a joystick open" : "no joystick";
            const Figures base = Baseline(plugged, seconds);
            const Figures ours = Joystick(plugged, seconds);
            std::printf("round %d, %-16s SDL_WaitEvent %9.1f %12.2f\n", round, what, base.wakeups,
                        base.cpu);
            std::printf("round %d, %-16s joystick thread %7.1f %12.2f\n", round, what, ours.wakeups,
                        ours.cpu);
        }
    }
    return 0;
}
