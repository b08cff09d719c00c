#pragma once
// The joystick worker: a plain thread of its own (not a SystemThread) that
// runs SDL's joystick subsystem and turns each button press into a STICK
// event for the script engines and a trigger notice for the main window.
//
// Every SDL call is made on this thread, SDL_Init and SDL_Quit included;
// the only exception is the SDL_QUIT event that Stop pushes, which SDL
// allows from any thread. At most one joystick is open: the device at SDL
// index 0, opened at start and on a device-added event while none is open.
// SDL button b is button number b + 1 everywhere else in the program.
//
// The thread blocks while nothing happens (JoystickWake.h): SDL_WaitEvent
// is not used because, without a video window, it sleeps and pumps every
// millisecond.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

struct JoystickShared;

class JoystickThread {
  public:
    static constexpr uint32_t kStopLimitMs = 5000;

    // `stopLimitMs`: how long Stop waits for the thread to end.
    explicit JoystickThread(uint32_t stopLimitMs = kStopLimitMs);
    // Stops a running thread first (as Stop).
    ~JoystickThread();
    JoystickThread(const JoystickThread&) = delete;
    JoystickThread& operator=(const JoystickThread&) = delete;

    // Owner's thread. Starts the thread and returns once it has initialised
    // SDL and is ready for events. False when SDL could not be initialised
    // (ERROR logged with SDL's reason), when another joystick thread still
    // holds SDL, or when called a second time: no thread is left running
    // and the program goes on without a joystick.
    bool Start();
    // Owner's thread. Asks the thread to end (an SDL_QUIT event) and waits
    // up to the stop limit. A thread that misses it is abandoned: WARN "The
    // Joy Stick thread was terminated" (also on standard error), and SDL is
    // left as it is, since the thread may still be inside it; should it end
    // later, it shuts SDL down itself. False when the thread was not running
    // or had to be abandoned.
    bool Stop();

    // Any thread.
    bool IsRunning() const;
    bool IsAbandoned() const;
    // The thread has left its function (also an abandoned thread, later).
    bool HasEnded() const;
    // The kernel's id of the thread once started (diagnostics, tests).
    int ThreadId() const;

    // Any thread except the joystick thread. Runs `call` on the joystick
    // thread between two rounds of events, after which the thread collects
    // SDL's events again, so a call that changes joystick state (SDL's
    // virtual joysticks, which only ever change through calls on the
    // thread that owns SDL) has its events handled at once. With `wait`,
    // returns once the call has run and those events are handled; false
    // when the thread is not running or ended before it ran the call. This
    // is how tests drive SDL's virtual joysticks; the program itself has no
    // use for it.
    bool RunOnThread(std::function<void()> call, bool wait = true);

    // Joystick threads abandoned by Stop in this process.
    static int AbandonedCount();

  private:
    const uint32_t m_stopLimitMs;
    // State the thread shares with its owner and callers; the thread holds
    // its own reference, so an abandoned thread outlives this object safely.
    std::shared_ptr<JoystickShared> m_shared;
    bool m_startCalled = false;            // owner's thread only
    std::thread m_thread;                  // owner's thread only
    std::atomic<bool> m_running{false};    // written by the owner in Start and Stop
    std::atomic<bool> m_abandoned{false};  // written by the owner in Stop
};
