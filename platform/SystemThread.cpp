#include "platform/SystemThread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Log.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// Sanitizer builds: leaks inside system libraries that the program cannot
// free (PulseAudio's client context kept by GStreamer's device provider,
// GLib's one-time allocations). Our own code has no entry here.
// The entries name whole libraries because the default (fast) unwinder stops
// at the first frame inside them (they have no frame pointers), so a finer
// entry would not match. The price: a reference of ours that is never
// dropped, allocated inside these libraries, is hidden too. To look for one,
// run with ASAN_OPTIONS=fast_unwind_on_malloc=0 (full stacks, about 2.5
// times slower) and the library entries replaced by "leak:_dl_init" (GLib's
// set-up when it is loaded) and "leak:gst_device_provider_get_devices" (the
// PulseAudio probe's context): the only system leaks the program and
// test_app show that way.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n"
           "leak:libpulsecommon\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgstreamer-1.0.so\n"
           "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";  // the session bus connection on a real X display
}
#endif

namespace {
std::mutex g_abandonedLock;
// Abandoned workers stay reachable for the rest of the process (the list
// itself is never destroyed, so no exit-time destructor frees it either).
std::vector<SystemThread*>* g_abandoned = new std::vector<SystemThread*>();
std::atomic<int> g_abandonedCount{0};

uint32_t CurrentTid() {
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}
}  // namespace

SystemThread::SystemThread(const QString& name, uint32_t pulseMs) : m_name(name), m_pulse(pulseMs) {
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

SystemThread::~SystemThread() {
    if (m_running.load()) {
        std::fprintf(stderr, "FATAL: System thread deleted while running: %s\n",
                     qUtf8Printable(Name()));
        std::abort();
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

QString SystemThread::Name() const {
    std::lock_guard<std::mutex> g(m_nameLock);
    return m_name;
}

void SystemThread::SetName(const QString& name) {
    std::lock_guard<std::mutex> g(m_nameLock);
    m_name = name;
}

bool SystemThread::IsCurrentThread() const {
    return m_threadId.load() == CurrentTid();
}

void SystemThread::ChangePulseInterval(uint32_t ms) {
    if (m_pulse.exchange(ms) != ms)
        Post(msg::User);
}

bool SystemThread::Start() {
    // Once only: after a Stop the hand-shake flags still say "started" and
    // "ended", and an abandoned worker may still be running.
    if (m_startCalled)
        return false;
    m_startCalled = true;
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queueOpen = false;
    }
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lk(m_stateLock);
    m_stateCv.wait(lk, [this] { return m_started; });
    m_running.store(true);
    return true;
}

bool SystemThread::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        if (!m_queueOpen)
            return false;
        m_queue.push_back({message, wParam, lParam});
    }
    uint64_t one = 1;
    ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    (void)n;  // the counter cannot overflow in practice; a full counter still wakes the loop
    return true;
}

uint32_t SystemThread::AddWaitHandle(int fd, short events) {
    uint32_t index = m_handleCount;
    if (index >= kMaxHandles) {
        SystemLog(QtWarningMsg, "!!!!! System thread wait table full: %1 !!!!!", Name());
        return index;
    }
    m_handles[index] = fd;
    m_handleEvents[index] = events;
    m_handleCount = index + 1;
    Post(msg::Notify);
    return index;
}

void SystemThread::ClearWaitHandles() {
    m_handleCount = 0;
    Post(msg::Notify);
}

bool SystemThread::NextMessage(ThreadMessage& out) {
    std::lock_guard<std::mutex> g(m_queueLock);
    if (m_queue.empty())
        return false;
    out = m_queue.front();
    m_queue.pop_front();
    return true;
}

void SystemThread::Run() {
    m_threadId.store(CurrentTid());
    // Named for top, perf and gdb (the kernel keeps 15 characters).
    ::pthread_setname_np(::pthread_self(), Name().left(15).toUtf8().constData());
    {
        // The queue exists before anyone can post to it.
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queueOpen = true;
    }
    SystemLog(QtInfoMsg, "System thread starting: %1", Name());
    OnStart();
    {
        std::lock_guard<std::mutex> g(m_stateLock);
        m_started = true;
    }
    m_stateCv.notify_all();

    // The loop's copy of the wait-handle table, refreshed on msg::Notify. It
    // starts as the table stands now: handles stored before Start posted a
    // Notify that no queue took, and OnStart's own are here as well.
    int snapshot[64] = {};
    short snapshotEvents[64] = {};
    uint32_t snapshotCount = std::min(m_handleCount, kMaxHandles);
    for (uint32_t i = 0; i < snapshotCount; ++i) {
        snapshot[i] = m_handles[i];
        snapshotEvents[i] = m_handleEvents[i];
    }
    uint64_t pulseCount = 0;
    bool quit = false;
    std::vector<pollfd> fds;
    while (!quit) {
        fds.clear();
        fds.push_back({m_wakeFd, POLLIN, 0});
        for (uint32_t i = 0; i < snapshotCount; ++i)
            fds.push_back({snapshot[i], snapshotEvents[i], 0});
        uint32_t pulse = m_pulse.load();
        int timeout =
            pulse == kInfinite ? -1 : static_cast<int>(std::min<uint32_t>(pulse, INT32_MAX));
        int rc = ::poll(fds.data(), fds.size(), timeout);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            SystemLog(QtWarningMsg, "Error %1 returned from MsgWaitForMultipleObjects(%2)",
                      HexCode(static_cast<uint32_t>(errno)), Name());
            continue;
        }
        if (rc == 0) {
            OnPulse(pulseCount);
            ++pulseCount;
            continue;
        }
        // The lowest signalled handle wins, as with a wait for any of several.
        for (uint32_t i = 0; i < snapshotCount; ++i) {
            if (fds[i + 1].revents & (snapshotEvents[i] | POLLERR | POLLHUP)) {
                OnSignal(i, snapshot[i]);
                break;
            }
        }
        if (fds[0].revents & POLLIN) {
            uint64_t drained;
            ssize_t n = ::read(m_wakeFd, &drained, sizeof drained);
            (void)n;
        }
        ThreadMessage m;
        uintptr_t exitCode = 0;
        while (NextMessage(m)) {
            exitCode = m.wParam;
            switch (m.message) {
                case msg::Quit:
                    quit = true;
                    break;
                case msg::Notify:
                    snapshotCount = std::min(m_handleCount, kMaxHandles);
                    for (uint32_t i = 0; i < snapshotCount; ++i) {
                        snapshot[i] = m_handles[i];
                        snapshotEvents[i] = m_handleEvents[i];
                    }
                    break;
                case msg::User: {
                    uint32_t p = m_pulse.load();
                    SystemLog(QtDebugMsg, "System thread pulse(%1): %2",
                              p == kInfinite ? QString("INFINITE") : QString::number(p), Name());
                    break;
                }
                default:
                    OnMessage(m);
                    break;
            }
        }
        (void)exitCode;
    }
    OnFinish();
    SystemLog(QtInfoMsg, "System thread finished: %1", Name());
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queueOpen = false;
        m_queue.clear();
    }
    {
        std::lock_guard<std::mutex> g(m_stateLock);
        m_ended = true;
    }
    m_stateCv.notify_all();
}

bool SystemThread::Stop(uint32_t timeoutMs, uint32_t message) {
    if (!m_running.load())
        return false;
    m_running.store(false);
    if (m_threadId.load() == 0) {
        SystemLog(QtWarningMsg, "!!!!! System thread invalid ThreadID: %1 !!!!!", Name());
    } else if (!Post(message)) {
        SystemLog(QtWarningMsg, "!!!!! System thread message failure %1: %2 !!!!!",
                  HexCode(static_cast<uint32_t>(ESRCH)), Name());
    }
    if (!m_thread.joinable())
        return true;
    bool ended;
    {
        std::unique_lock<std::mutex> lk(m_stateLock);
        ended = m_stateCv.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                                   [this] { return m_ended; });
    }
    if (ended) {
        m_thread.join();
        SystemLog(QtInfoMsg, "System thread completed: %1", Name());
        return true;
    }
    // No safe way to kill a thread: abandon it and keep its object alive.
    m_thread.detach();
    m_abandoned.store(true);
    g_abandonedCount.fetch_add(1);
    QString text = QString("!!!!! System thread terminated: %1 !!!!!").arg(Name());
    SystemLog(QtWarningMsg, text);
    std::fprintf(stderr, "WARNING: %s\n", qUtf8Printable(text));
    return true;
}

void SystemThread::Dispose(SystemThread* thread) {
    if (!thread)
        return;
    if (thread->IsAbandoned()) {
        std::lock_guard<std::mutex> g(g_abandonedLock);
        g_abandoned->push_back(thread);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_ignore_object(thread);  // deliberately never freed
#endif
        return;
    }
    delete thread;
}

int SystemThread::AbandonedCount() {
    return g_abandonedCount.load();
}
