#pragma once
// The web server worker: one plain thread that binds the HTTP port on all
// IPv4 interfaces and runs the HTTP library's listen loop; the library hands
// each request to one of its pool workers (web/WebRoutes.h).
//
// Start and Stop belong to the owner's thread (the main thread). Stop calls
// the server's own stop operation, never a request to itself: whatever else
// might hold the port is never asked anything. Stop must come after
// guicall::Close() (app/main.cpp): the listen loop ends only once every pool
// worker has returned, and a worker may be waiting for the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

struct WebServerShared;
namespace web {
class EventHub;
}

class WebServer {
  public:
    static constexpr uint32_t kStopLimitMs = 5000;
    // Event streams each hold a worker for their whole life; the rest serve
    // requests, so that open streams never starve them.
    static constexpr int kEventStreams = 32;

    explicit WebServer(int port, uint32_t stopLimitMs = kStopLimitMs);
    // Stops a running thread first (as Stop).
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Owner's thread. Starts the thread, which logs "Web Server thread
    // starting", binds and listens. A port it cannot bind is logged (WARN,
    // with the port and the reason) and the thread ends; the program goes
    // on without a web remote. False only when called a second time.
    bool Start();
    // Owner's thread. Stops the listen loop, ends every event stream, and waits up to the stop
    // limit for the thread. A thread that misses it is abandoned: WARN "The Web Server thread was
    // terminated" (also on standard error). False when the thread was not running or had to be
    // abandoned.
    bool Stop();

    // Any thread: the event streams of this server, where the main thread
    // posts its change notices. Stop ends every stream on it.
    std::shared_ptr<web::EventHub> Events() const;
    // Any thread: the listening socket is bound and the loop is about to run.
    bool IsListening() const;
    // Workers kept ready: at least 8, one fewer than the processors. More
    // start while connections wait (web/WorkerPool.h), up to kMostWorkers,
    // and go again after kIdleWorkerMs without work.
    static int LeastWorkers();
    // Every event stream and as many other connections at once: a
    // kept-alive browser connection holds its worker between two polls.
    static constexpr int kMostWorkers = kEventStreams + 224;
    static constexpr int kIdleWorkerMs = 30000;
    // Web server threads abandoned by Stop in this process.
    static int AbandonedCount();

  private:
    const int m_port;
    const uint32_t m_stopLimitMs;
    // What the thread shares with its owner; the thread holds its own
    // reference, so an abandoned thread outlives this object safely.
    std::shared_ptr<WebServerShared> m_shared;
    bool m_startCalled = false;          // owner's thread only
    std::thread m_thread;                // owner's thread only
    std::atomic<bool> m_running{false};  // written by the owner in Start and Stop
};
