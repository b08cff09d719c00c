#pragma once
// The web server's workers. The HTTP library gives every connection to one
// worker for the connection's whole life: a kept-alive connection holds its
// worker while it waits for the next request (up to the keep-alive time),
// and an event stream holds one for as long as the browser stays. A fixed
// pool therefore stalls every further browser once as many have connected
// as there are workers. This pool starts with a few workers, adds one
// whenever a connection arrives and none is free (up to a ceiling), and
// lets workers beyond the first few go after they have been idle a while.
//
// enqueue runs on the web server thread (the listen loop); the workers run
// the jobs; shutdown runs on the web server thread when the loop ends and
// returns once every worker has finished.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool : public httplib::TaskQueue {
  public:
    WorkerPool(size_t least, size_t most, std::chrono::milliseconds idleLimit);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void enqueue(std::function<void()> job) override;
    // Runs the jobs already queued, then ends every worker and waits for it.
    void shutdown() override;

    // Any thread: workers alive now, and the most that were alive at once.
    size_t Workers() const;
    size_t MostWorkers() const;

  private:
    void Work();
    void StartWorker();   // m_lock held
    void JoinFinished();  // m_lock not held

    const size_t m_least;
    const size_t m_most;
    const std::chrono::milliseconds m_idleLimit;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;        // guarded by m_lock
    std::map<std::thread::id, std::thread> m_alive;  // guarded by m_lock
    std::vector<std::thread> m_finished;             // guarded by m_lock: retired, not yet joined
    size_t m_idle = 0;                               // guarded by m_lock
    size_t m_peak = 0;                               // guarded by m_lock
    bool m_shutdown = false;                         // guarded by m_lock
};
