#pragma once
// How the joystick thread waits without costing anything while idle.
//
// SDL has no blocking wait for joysticks alone: SDL_WaitEvent, without a
// video window, pumps the devices and sleeps one millisecond in a loop
// (about 900 wake-ups a second, some 3% of a core, measured with SDL
// 2.26.5). The thread instead asks SDL for its events only when something
// may have happened, and blocks in one poll() on:
//  - the wake eventfd, raised by Stop and by calls handed to the thread;
//  - its own read-only copy of the open joystick's device node (the kernel
//    gives every reader of an input node each event, so SDL still reads
//    its own): readable when the joystick has reported something;
//  - an inotify watch on /dev/input (or on /dev until /dev/input exists),
//    which sees devices come and go.
// SDL learns of a new device from udev, after udev's rules have run, which
// can be later than the device node appears. So after a change in the
// folder the thread asks SDL again every 20 ms for 3 seconds. An open
// joystick whose node cannot be followed (no path, or no permission to
// read it) is asked every 10 ms while it is open; with no inotify at all
// SDL is asked for new devices once a second. SDL's virtual joysticks
// change only through calls made on the thread, after which it asks SDL
// anyway, so they need none of this.
//
// Joystick thread only (construction and destruction included), except
// the eventfd, which belongs to the shared state.

#include <chrono>
#include <string>

class JoystickWake {
  public:
    static constexpr int kSettleMs = 3000;
    static constexpr int kSettleStepMs = 20;
    static constexpr int kUnfollowedMs = 10;
    static constexpr int kUnwatchedMs = 1000;

    // `inputFolder`: where input device nodes appear (another folder in tests).
    explicit JoystickWake(int wakeFd, const std::string& inputFolder = "/dev/input");
    ~JoystickWake();
    JoystickWake(const JoystickWake&) = delete;
    JoystickWake& operator=(const JoystickWake&) = delete;

    // Starts watching the device folder (its parent while it does not
    // exist); without any watch SDL is asked once a second instead.
    void WatchDevices();
    // The open joystick: waits on its device node at `path`. False when
    // there is no path or it cannot be opened; with `pollOtherwise` the
    // joystick is then asked every kUnfollowedMs while it is open.
    bool Follow(const char* path, bool pollOtherwise);
    // No joystick is open any more.
    void Unfollow();

    // Blocks until something may have changed for SDL: the wake eventfd was
    // raised, the followed node is readable or went away, the folder
    // changed, or one of the timed askings above is due. Reads whatever
    // woke it, so the next call blocks again.
    void Wait();

    // The time-out the next Wait uses: -1 blocks without one.
    int TimeoutMs() const;

  private:
    using Clock = std::chrono::steady_clock;

    void ReadWake();
    void ReadNotify();
    void ReadNode();
    void CloseNode();
    void AddInputWatch();
    void Settle();

    // Joystick thread only, like the whole object.
    const int m_wakeFd;  // owned by the shared state
    const std::string m_inputFolder;
    const std::string m_parentFolder;  // ... and the input folder's name in it
    const std::string m_inputName;
    int m_notifyFd = -1;                // inotify instance; -1 without one
    int m_inputWatch = -1;              // watch on /dev/input
    int m_devWatch = -1;                // watch on /dev while /dev/input is missing
    int m_nodeFd = -1;                  // our copy of the open joystick's device node
    bool m_pollOpen = false;            // the open joystick cannot be followed
    Clock::time_point m_settleUntil{};  // SDL is asked every kSettleStepMs until then
};
