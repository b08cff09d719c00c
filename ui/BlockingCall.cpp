#include "ui/BlockingCall.h"

#include <condition_variable>
#include <mutex>

namespace {
// One lock and one condition for every waiting caller: calls into the GUI
// are rare, so waking all waiters on each completion costs nothing.
std::mutex g_lock;
std::condition_variable g_changed;
uint64_t g_generation = 1;  // guarded by g_lock
bool g_closed = false;      // guarded by g_lock
int g_waiting = 0;          // guarded by g_lock
}  // namespace

namespace guicall {

void Close() {
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_closed = true;
    }
    g_changed.notify_all();
}

void Reopen() {
    {
        std::lock_guard<std::mutex> g(g_lock);
        ++g_generation;
        g_closed = false;
    }
    g_changed.notify_all();
}

bool IsClosed() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_closed;
}

int WaitingCallers() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_waiting;
}

namespace detail {

Completion::~Completion() {
    {
        std::lock_guard<std::mutex> g(g_lock);
        m_waiter->finished = true;
    }
    g_changed.notify_all();
}

uint64_t Generation() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_generation;
}

bool Accepting(uint64_t generation) {
    std::lock_guard<std::mutex> g(g_lock);
    return !g_closed && g_generation == generation;
}

bool Wait(const std::shared_ptr<Waiter>& waiter) {
    std::unique_lock<std::mutex> g(g_lock);
    const uint64_t generation = g_generation;
    ++g_waiting;
    g_changed.wait(g, [&] { return waiter->finished || g_closed || g_generation != generation; });
    --g_waiting;
    return waiter->finished;
}

}  // namespace detail
}  // namespace guicall
