#include "inputs/JoystickThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "inputs/JoystickLoop.h"
#include "platform/Log.h"

namespace {
std::atomic<int> g_abandonedCount{0};

void LogStartFailure(const QString& reason) {
    SystemLog(QtCriticalMsg, "Unable to initialise the joystick input: %1", reason);
}
}  // namespace

JoystickThread::JoystickThread(uint32_t stopLimitMs)
    : m_stopLimitMs(stopLimitMs), m_shared(std::make_shared<JoystickShared>()) {}

JoystickThread::~JoystickThread() {
    Stop();
}

bool JoystickThread::Start() {
    if (m_startCalled)
        return false;
    m_startCalled = true;
    if (m_shared->wakeFd < 0) {
        LogStartFailure(QString::fromLocal8Bit(std::strerror(m_shared->wakeError)));
        return false;
    }
    // An abandoned joystick thread that is still inside SDL keeps it.
    if (!joystickloop::TakeSdl()) {
        LogStartFailure(QStringLiteral("an earlier joystick thread still holds SDL"));
        return false;
    }
    try {
        m_thread = std::thread([shared = m_shared] { JoystickLoop(shared).Run(); });
    } catch (const std::system_error& e) {
        joystickloop::GiveBackSdl();
        LogStartFailure(QString::fromLocal8Bit(e.what()));
        return false;
    }
    // The thread only starts SDL and logs: it never waits for this one.
    JoystickShared::Phase phase;
    {
        std::unique_lock<std::mutex> lk(m_shared->lock);
        m_shared->changed.wait(
            lk, [this] { return m_shared->phase != JoystickShared::Phase::Starting; });
        phase = m_shared->phase;
    }
    if (phase != JoystickShared::Phase::Ready) {
        m_thread.join();  // it logged why and has ended
        return false;
    }
    m_running.store(true);
    return true;
}

bool JoystickThread::Stop() {
    if (!m_running.exchange(false))
        return false;
    // SDL allows pushing an event from any thread; the flag ends the thread
    // as well should the event not fit into SDL's queue.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    m_shared->quit.store(true);
    m_shared->Wake();

    bool ended;
    {
        std::unique_lock<std::mutex> lk(m_shared->lock);
        ended = m_shared->changed.wait_for(lk, std::chrono::milliseconds(m_stopLimitMs), [this] {
            return m_shared->phase == JoystickShared::Phase::Ended;
        });
    }
    if (ended) {
        m_thread.join();
        return true;
    }
    // No safe way to kill a thread. It keeps its own reference to the shared
    // state, and SDL is left alone: shutting it down under the thread would
    // pull it from under its feet.
    m_thread.detach();
    m_abandoned.store(true);
    g_abandonedCount.fetch_add(1);
    const QString text = QStringLiteral("The Joy Stick thread was terminated");
    SystemLog(QtWarningMsg, text);
    std::fprintf(stderr, "WARNING: %s\n", qUtf8Printable(text));
    return false;
}

bool JoystickThread::IsRunning() const {
    return m_running.load();
}

bool JoystickThread::IsAbandoned() const {
    return m_abandoned.load();
}

bool JoystickThread::HasEnded() const {
    std::lock_guard<std::mutex> g(m_shared->lock);
    return m_shared->phase == JoystickShared::Phase::Ended ||
           m_shared->phase == JoystickShared::Phase::Failed;
}

int JoystickThread::ThreadId() const {
    return m_shared->threadId.load();
}

bool JoystickThread::RunOnThread(std::function<void()> call, bool wait) {
    // Waiting for itself would never end.
    if (ThreadId() == static_cast<int>(::syscall(SYS_gettid)))
        return false;
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> g(m_shared->lock);
        if (m_shared->phase != JoystickShared::Phase::Ready)
            return false;
        m_shared->calls.push_back(std::move(call));
        ticket = ++m_shared->callsQueued;
    }
    m_shared->Wake();
    if (!wait)
        return true;
    std::unique_lock<std::mutex> lk(m_shared->lock);
    m_shared->changed.wait(lk, [&] {
        return m_shared->callsDone >= ticket || m_shared->phase == JoystickShared::Phase::Ended;
    });
    return m_shared->callsDone >= ticket;
}

int JoystickThread::AbandonedCount() {
    return g_abandonedCount.load();
}
