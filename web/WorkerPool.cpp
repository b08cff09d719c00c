#include "web/WorkerPool.h"

WorkerPool::WorkerPool(size_t least, size_t most, std::chrono::milliseconds idleLimit)
    : m_least(std::max<size_t>(1, least)), m_most(std::max(m_least, most)), m_idleLimit(idleLimit) {
    std::lock_guard<std::mutex> hold(m_lock);
    while (m_alive.size() < m_least) StartWorker();
}

WorkerPool::~WorkerPool() {
    shutdown();
}

void WorkerPool::StartWorker() {
    std::thread worker([this] { Work(); });
    const std::thread::id id = worker.get_id();
    m_alive.emplace(id, std::move(worker));
    m_peak = std::max(m_peak, m_alive.size());
}

void WorkerPool::enqueue(std::function<void()> job) {
    JoinFinished();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_shutdown)
            return;
        m_jobs.push_back(std::move(job));
        // A worker for every job that no idle worker will take.
        if (m_jobs.size() > m_idle && m_alive.size() < m_most)
            StartWorker();
    }
    m_wake.notify_one();
}

void WorkerPool::Work() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        ++m_idle;
        const bool woken =
            m_wake.wait_for(hold, m_idleLimit, [this] { return m_shutdown || !m_jobs.empty(); });
        --m_idle;
        if (!woken && m_alive.size() > m_least)
            break;  // idle too long, and more workers than the least are alive
        if (m_jobs.empty()) {
            if (m_shutdown)
                break;
            continue;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        hold.unlock();
        job();
        job = nullptr;  // whatever the job holds goes before the lock is taken
        hold.lock();
    }
    // Retire: the thread object moves to the finished list, joined by the
    // next enqueue or by shutdown (this thread only returns from here on).
    auto self = m_alive.find(std::this_thread::get_id());
    m_finished.push_back(std::move(self->second));
    m_alive.erase(self);
}

void WorkerPool::JoinFinished() {
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        finished.swap(m_finished);
    }
    for (std::thread& t : finished) t.join();
}

void WorkerPool::shutdown() {
    std::vector<std::thread> alive;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_shutdown = true;
    }
    m_wake.notify_all();
    // Every worker finishes the queued jobs and retires onto the finished
    // list; wait for the alive list to empty, then join them all.
    for (;;) {
        JoinFinished();
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_alive.empty() && m_finished.empty())
            break;
        hold.unlock();
        m_wake.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

size_t WorkerPool::Workers() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_alive.size();
}

size_t WorkerPool::MostWorkers() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_peak;
}
