#include "inputs/JoystickLoop.h"

#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Log.h"
#include "platform/MainHub.h"
#include "playback/Events.h"
#include "script/ScriptThread.h"

namespace {
std::atomic<bool> g_sdlTaken{false};
}  // namespace

namespace joystickloop {
bool TakeSdl() {
    return !g_sdlTaken.exchange(true);
}
void GiveBackSdl() {
    g_sdlTaken.store(false);
}
}  // namespace joystickloop

JoystickShared::JoystickShared() {
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeError = wakeFd < 0 ? errno : 0;
}

JoystickShared::~JoystickShared() {
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void JoystickShared::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
}

void JoystickShared::Report(Phase next) {
    {
        std::lock_guard<std::mutex> g(lock);
        phase = next;
        if (next == Phase::Ended)
            calls.clear();  // their callers learn that they never ran
    }
    changed.notify_all();
}

JoystickLoop::JoystickLoop(std::shared_ptr<JoystickShared> shared)
    : m_shared(std::move(shared)), m_wake(m_shared->wakeFd) {}

void JoystickLoop::Run() {
    m_shared->threadId.store(static_cast<int>(::syscall(SYS_gettid)));
    if (!Initialise()) {
        joystickloop::GiveBackSdl();
        m_shared->Report(JoystickShared::Phase::Failed);
        return;
    }
    SystemLog(QtInfoMsg, "Joy Stick thread starting");
    const int count = SDL_NumJoysticks();
    if (count != 0)
        OpenDevice();
    SDL_version version;
    SDL_GetVersion(&version);
    SystemLog(QtInfoMsg, "Simple DirectMedia Layer Version %1.%2.%3", version.major, version.minor,
              version.patch);
    SystemLog(QtInfoMsg, "Detected %1 joysticks", count);

    // The devices SDL found at start-up were announced as device-added
    // events: they are dealt with above, so they go.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_JoystickEventState(SDL_ENABLE);
    m_wake.WatchDevices();
    m_shared->Report(JoystickShared::Phase::Ready);

    Loop();
    CallDone();  // a call that ran just before the quit

    SystemLog(QtInfoMsg, "Joy Stick thread cleanup");
    SDL_JoystickEventState(SDL_DISABLE);
    if (m_joystick)
        CloseDevice();
    SystemLog(QtInfoMsg, "Joy Stick thread finished");
    SDL_Quit();
    joystickloop::GiveBackSdl();
    m_shared->Report(JoystickShared::Phase::Ended);
}

bool JoystickLoop::Initialise() {
    // The program handles its own signals; SDL would turn SIGINT and SIGTERM
    // into SDL_QUIT events nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // There is no SDL window to have the focus: without this, SDL would
    // drop joystick events as meant for an application in the background
    // once it saw any window.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_JOYSTICK) != 0) {
        const QString reason = QString::fromUtf8(SDL_GetError());
        SDL_Quit();  // whatever the failed start left behind
        SystemLog(QtCriticalMsg, "Unable to initialise the joystick input: %1", reason);
        return false;
    }
    return true;
}

void JoystickLoop::Loop() {
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                return;
            Handle(event);
        }
        // The last call's events (if it caused any) are handled.
        CallDone();
        if (m_shared->quit.load())
            return;
        // One call per round: two changes of a virtual joystick made before
        // SDL looks at it again would be one change to SDL, or none.
        if (RunOneCall())
            continue;
        m_wake.Wait();
    }
}

bool JoystickLoop::RunOneCall() {
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> g(m_shared->lock);
        if (m_shared->calls.empty())
            return false;
        call = std::move(m_shared->calls.front());
        m_shared->calls.pop_front();
    }
    call();
    m_callPending = true;
    return true;
}

void JoystickLoop::CallDone() {
    if (!m_callPending)
        return;
    m_callPending = false;
    {
        std::lock_guard<std::mutex> g(m_shared->lock);
        ++m_shared->callsDone;
    }
    m_shared->changed.notify_all();
}

void JoystickLoop::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
            // Always device 0, which need not be the one just added.
            if (!m_joystick)
                OpenDevice();
            break;
        case SDL_JOYDEVICEREMOVED:
            if (m_joystick && event.jdevice.which == m_instance)
                CloseDevice();
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            const int button = event.jbutton.button;
            SystemLog(QtDebugMsg, "JOY(%1) BUTTON(%2) STATE(%3)", event.jbutton.which, button,
                      static_cast<int>(event.jbutton.state));
            if (event.jbutton.state == SDL_PRESSED) {
                BroadcastEvent(event::Stick, button + 1);
                PostMainWindow(code::Trigger, event::Stick, button + 1);
            }
            break;
        }
        default:
            break;  // axes, hats, balls and the rest
    }
}

void JoystickLoop::OpenDevice() {
    SDL_Joystick* joystick = SDL_JoystickOpen(0);
    if (!joystick)
        return;
    m_joystick = joystick;
    m_instance = SDL_JoystickInstanceID(joystick);
    const char* name = SDL_JoystickName(joystick);
    m_name = name ? QString::fromUtf8(name) : QString();
    m_buttons = SDL_JoystickNumButtons(joystick);
    SystemLog(QtInfoMsg, "Joystick detected (Name:%1 Buttons:%2)", m_name, m_buttons);
    // A virtual joystick changes only through calls on this thread.
    m_wake.Follow(SDL_JoystickPath(joystick), !SDL_JoystickIsVirtual(0));
}

void JoystickLoop::CloseDevice() {
    SystemLog(QtInfoMsg, "Joystick removed (Name:%1 Buttons:%2)", m_name, m_buttons);
    SDL_JoystickClose(m_joystick);
    m_joystick = nullptr;
    m_instance = -1;
    m_wake.Unfollow();
}
