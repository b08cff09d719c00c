#include "web/WebServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Log.h"
#include "web/EventStreams.h"
#include "web/OpenConnections.h"
#include "web/WebRoutes.h"
#include "web/WorkerPool.h"

struct WebServerShared {
    httplib::Server server;  // its own operations are safe from any thread
    // The open event streams; the hub guards itself (web/EventStreams.h).
    const std::shared_ptr<web::EventHub> events = std::make_shared<web::EventHub>();
    std::atomic<bool> stopping{false};   // written by the owner in Stop
    std::atomic<bool> listening{false};  // written by the thread
    std::mutex lock;
    std::condition_variable ended;
    bool hasEnded = false;  // guarded by lock
};

namespace {
std::atomic<int> g_abandonedCount{0};

constexpr size_t kRequestsPerConnection = 100;
constexpr time_t kTimeoutSeconds = 5;
constexpr size_t kLargestBody = 104857600;

// Our own socket options in place of the library's, which set SO_REUSEPORT
// and so let a second program listen on the same port unnoticed. Address
// reuse alone lets a restarted program bind at once, while a port that
// another socket listens on still refuses the bind.
void ListeningSocketOptions(socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::fcntl(sock, F_SETFD, FD_CLOEXEC);  // not inherited by programs we start
    // Accepted connections inherit this: an answer goes out as soon as it
    // is written, instead of its last piece waiting for the client's delayed
    // acknowledgement of the first (40 ms per request).
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// Every parameter set here, none left to the library's defaults, which
// differ from version to version.
void Configure(httplib::Server& server) {
    server.new_task_queue = [] {
        return new WorkerPool(static_cast<size_t>(WebServer::LeastWorkers()),
                              static_cast<size_t>(WebServer::kMostWorkers),
                              std::chrono::milliseconds(WebServer::kIdleWorkerMs));
    };
    server.set_socket_options(ListeningSocketOptions);
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(kRequestsPerConnection);
    server.set_keep_alive_timeout(kTimeoutSeconds);
    server.set_read_timeout(kTimeoutSeconds, 0);
    server.set_write_timeout(kTimeoutSeconds, 0);
    server.set_payload_max_length(kLargestBody);
}

void Run(const std::shared_ptr<WebServerShared>& shared, int port) {
    SystemLog(QtInfoMsg, "Web Server thread starting");
    Configure(shared->server);
    web::RegisterRoutes(shared->server, shared->events);
    if (!shared->stopping.load()) {
        errno = 0;
        if (shared->server.bind_to_port("0.0.0.0", port)) {
            SystemLog(QtDebugMsg, "Web Server listening on port %1", port);
            shared->listening.store(true);
            if (!shared->stopping.load())
                shared->server.listen_after_bind();
            shared->listening.store(false);
        } else {
            const int error = errno;
            SystemLog(QtWarningMsg, "Web Server unable to listen on port %1: %2", port,
                      QString::fromLocal8Bit(std::strerror(error)));
        }
    }
    SystemLog(QtInfoMsg, "Web Server thread finished");
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->hasEnded = true;
    shared->ended.notify_all();
}
}  // namespace

WebServer::WebServer(int port, uint32_t stopLimitMs)
    : m_port(port), m_stopLimitMs(stopLimitMs), m_shared(std::make_shared<WebServerShared>()) {}

WebServer::~WebServer() {
    Stop();
    if (m_thread.joinable())
        m_thread.detach();  // only an abandoned thread is left here
}

bool WebServer::Start() {
    if (m_startCalled)
        return false;
    m_startCalled = true;
    m_running.store(true);
    m_thread = std::thread([shared = m_shared, port = m_port] { Run(shared, port); });
    return true;
}

bool WebServer::Stop() {
    if (!m_running.exchange(false))
        return false;
    m_shared->stopping.store(true);
    // The listening socket goes first, so that a stream's worker, once its
    // stream has ended, finds the server stopped and leaves at once instead
    // of waiting for another request on the connection; then every stream
    // ends at its next wake-up, which comes at once.
    m_shared->server.stop();
    m_shared->events->Shutdown();
    // Kept-alive connections waiting for their next request end now rather
    // than after their keep-alive time.
    web::EndOpenConnections(m_port);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_stopLimitMs);
    std::unique_lock<std::mutex> hold(m_shared->lock);
    // The server's stop acts only once the loop runs; until the thread has
    // ended, ask again at short intervals in case it came just before.
    while (!m_shared->hasEnded && std::chrono::steady_clock::now() < deadline) {
        hold.unlock();
        m_shared->server.stop();
        web::EndOpenConnections(m_port);
        hold.lock();
        m_shared->ended.wait_until(hold, std::min(deadline, std::chrono::steady_clock::now() +
                                                                std::chrono::milliseconds(20)));
    }
    const bool ended = m_shared->hasEnded;
    hold.unlock();
    if (ended) {
        m_thread.join();
        return true;
    }
    m_thread.detach();
    g_abandonedCount.fetch_add(1);
    const char* text = "The Web Server thread was terminated";
    SystemLog(QtWarningMsg, text);
    std::fprintf(stderr, "WARNING: %s\n", text);
    return false;
}

std::shared_ptr<web::EventHub> WebServer::Events() const {
    return m_shared->events;
}

bool WebServer::IsListening() const {
    return m_shared->listening.load();
}

int WebServer::LeastWorkers() {
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(8, processors - 1);
}

int WebServer::AbandonedCount() {
    return g_abandonedCount.load();
}
