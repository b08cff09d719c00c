#pragma once
// The joystick thread's side (JoystickThread.h is the owner's): SDL's
// start and end, the event loop, and the state both sides share.

#include <SDL.h>

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "inputs/JoystickWake.h"

// Shared by the owner, callers of RunOnThread and the thread itself, which
// holds a reference of its own for as long as it runs.
struct JoystickShared {
    enum class Phase { Starting, Ready, Failed, Ended };

    JoystickShared();
    ~JoystickShared();
    JoystickShared(const JoystickShared&) = delete;
    JoystickShared& operator=(const JoystickShared&) = delete;

    // Any thread: raises the wake eventfd.
    void Wake();
    // Joystick thread: moves to `phase` and tells the waiters.
    void Report(Phase phase);

    // eventfd (-1 when it could not be created, errno in wakeError; the
    // thread is then not started). Set at construction and never changed;
    // raised by any thread, read by the joystick thread.
    int wakeFd = -1;
    int wakeError = 0;
    // Set by Stop: the thread ends at its next round even if the SDL_QUIT
    // event it also gets could not be queued.
    std::atomic<bool> quit{false};
    // The thread's kernel id, written by the thread before it reports Ready.
    std::atomic<int> threadId{0};

    // Guards the fields below; `changed` is notified on every change.
    std::mutex lock;
    std::condition_variable changed;
    Phase phase = Phase::Starting;
    std::deque<std::function<void()>> calls;  // handed over by RunOnThread
    uint64_t callsQueued = 0;                 // tickets handed out
    uint64_t callsDone = 0;                   // calls run, and the events they caused handled
};

namespace joystickloop {
// SDL is process-wide: one joystick thread at a time may own it. Taken by
// Start before it creates the thread, given back by the thread once it has
// shut SDL down (or failed to start it). False when already taken.
bool TakeSdl();
void GiveBackSdl();
}  // namespace joystickloop

class JoystickLoop {
  public:
    explicit JoystickLoop(std::shared_ptr<JoystickShared> shared);
    // The whole life of the joystick thread: SDL start, the loop until
    // SDL_QUIT, SDL end. Reports Ready once it waits for events, or Failed.
    void Run();

  private:
    bool Initialise();
    void Loop();
    // Hands the loop one call, if any is waiting; true when it ran one.
    bool RunOneCall();
    // Tells the caller of the call that ran last that it is done.
    void CallDone();
    void Handle(const SDL_Event& event);
    void OpenDevice();
    void CloseDevice();

    const std::shared_ptr<JoystickShared> m_shared;

    // Joystick thread only.
    JoystickWake m_wake;
    SDL_Joystick* m_joystick = nullptr;  // the open joystick; null when none
    SDL_JoystickID m_instance = -1;      // its instance id
    QString m_name;                      // its name and number of buttons,
    int m_buttons = 0;                   //   as logged when it was opened
    bool m_callPending = false;          // a call ran; its events are being handled
};
