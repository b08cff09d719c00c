#pragma once
// Base of every long-lived worker: a thread with a message queue, up to 63
// wait handles (file descriptors) and an idle "pulse", all waited on in one
// poll(). Subclasses override the hooks; the base owns start, stop and the
// last-resort abandonment of a thread that does not end in time.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Reserved thread messages (their Win32 numbers) and the application range.
namespace msg {
constexpr uint32_t Close = 16;    // stations: close windows and players, then quit
constexpr uint32_t Quit = 18;     // end the loop after the current batch
constexpr uint32_t Notify = 78;   // the wait-handle table changed
constexpr uint32_t User = 1024;   // diagnostic: log the pulse interval
constexpr uint32_t App = 0x8000;  // first application code
}  // namespace msg

struct ThreadMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

class SystemThread {
  public:
    static constexpr uint32_t kMaxHandles = 63;

    SystemThread(const QString& name, uint32_t pulseMs);
    virtual ~SystemThread();
    SystemThread(const SystemThread&) = delete;
    SystemThread& operator=(const SystemThread&) = delete;

    // Creates the thread and returns once OnStart has completed on it. A
    // thread object is started at most once: any later call returns false
    // and does nothing, also after Stop.
    bool Start();
    // Posts `message` and waits up to `timeoutMs` for the thread to end; a
    // thread that misses the limit is abandoned (logged as terminated).
    bool Stop(uint32_t timeoutMs, uint32_t message = msg::Quit);
    // Any thread. False when the thread has not started or has ended.
    bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

    QString Name() const;
    void SetName(const QString& name);
    uint32_t ThreadId() const { return m_threadId.load(); }
    bool IsRunning() const { return m_running.load(); }
    bool IsAbandoned() const { return m_abandoned.load(); }
    uint32_t PulseInterval() const { return m_pulse.load(); }
    // The next wait uses the new value.
    void SetPulseInterval(uint32_t ms) { m_pulse.store(ms); }
    // Sets the interval and, when it changed, posts the diagnostic message.
    void ChangePulseInterval(uint32_t ms);

    // Deletes a stopped thread object. An abandoned thread may still be inside
    // one of its hooks, so its object is kept alive for the rest of the process.
    static void Dispose(SystemThread* thread);
    static int AbandonedCount();

    // Thread of the caller is this worker.
    bool IsCurrentThread() const;

  protected:
    virtual void OnStart() {}
    virtual void OnFinish() {}
    virtual void OnMessage(const ThreadMessage&) {}
    virtual void OnSignal(uint32_t /*index*/, int /*fd*/) {}
    virtual void OnPulse(uint64_t /*count*/) {}

    // Worker thread (or before Start): stores fd in the next slot and posts
    // Notify so the loop picks up the new table (handles stored before Start
    // are in the loop's first wait). Returns the slot index; with all
    // kMaxHandles slots taken it stores nothing, logs and returns
    // kMaxHandles. The handle counts as signalled when poll() reports any of
    // `events` (POLLIN for sockets and event objects, POLLPRI for the mount
    // table).
    uint32_t AddWaitHandle(int fd, short events = 0x001 /* POLLIN */);
    // Worker thread: empties the table (takes effect after Notify).
    void ClearWaitHandles();

  private:
    void Run();
    bool NextMessage(ThreadMessage& out);

    // Wait-handle table: written by the worker itself (or before Start), read
    // by the loop only through its snapshot, taken on msg::Notify.
    int m_handles[64] = {};
    short m_handleEvents[64] = {};
    uint32_t m_handleCount = 0;

    mutable std::mutex m_nameLock;  // guards m_name (stations rename themselves)
    QString m_name;

    std::atomic<uint32_t> m_pulse;
    std::atomic<uint32_t> m_threadId{0};  // written by the worker before the hand-shake
    std::atomic<bool> m_running{false};   // written by the owner in Start/Stop
    std::atomic<bool> m_abandoned{false};
    bool m_startCalled = false;  // owner's thread only: Start ran once
    std::thread m_thread;        // owner's thread only

    // Message queue: any thread pushes under m_queueLock, the worker pops.
    std::mutex m_queueLock;
    std::deque<ThreadMessage> m_queue;
    bool m_queueOpen = false;  // guarded by m_queueLock
    int m_wakeFd = -1;         // eventfd raised by Post

    // Start hand-shake and end notice, guarded by m_stateLock.
    std::mutex m_stateLock;
    std::condition_variable m_stateCv;
    bool m_started = false;
    bool m_ended = false;
};

// Deleter for owners that keep workers in smart pointers.
struct SystemThreadDeleter {
    void operator()(SystemThread* t) const { SystemThread::Dispose(t); }
};
