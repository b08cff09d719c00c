// The web server's workers: more start while jobs wait, never beyond the
// ceiling, the extra ones go after their idle time, and shutdown runs what
// was queued before it joins them all. Then the server itself: browsers
// that keep their connections open between polls (each holding a worker)
// do not make the next browser wait.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HttpClient.h"
#include "tests/support/Program.h"
#include "tests/support/Wait.h"
#include "web/WebServer.h"
#include "web/WorkerPool.h"

namespace {
using namespace std::chrono_literals;

// Jobs that stay running until the gate opens, counting how many ran at once.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;    // guarded by lock
    int running = 0;      // guarded by lock
    int mostRunning = 0;  // guarded by lock
    std::atomic<int> done{0};

    std::function<void()> Job() {
        return [this] {
            std::unique_lock<std::mutex> hold(lock);
            mostRunning = std::max(mostRunning, ++running);
            opened.wait_for(hold, 10s, [this] { return open; });
            --running;
            hold.unlock();
            done.fetch_add(1);
        };
    }
    int Running() {
        std::lock_guard<std::mutex> hold(lock);
        return running;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> hold(lock);
            open = true;
        }
        opened.notify_all();
    }
};
}  // namespace

TEST(WorkerPool, GrowsForWaitingJobsUpToItsCeilingAndShrinksWhenIdle) {
    WorkerPool pool(2, 12, 100ms);
    EXPECT_EQ(pool.Workers(), 2u);
    Gate gate;
    for (int i = 0; i < 12; ++i) pool.enqueue(gate.Job());
    // All twelve run at once: two workers were there, ten more started.
    EXPECT_TRUE(testwait::Until([&] { return gate.Running() == 12; }, 5000)) << gate.Running();
    // A thirteenth waits for a free worker: the ceiling holds.
    pool.enqueue(gate.Job());
    testwait::Pump(200);
    EXPECT_EQ(gate.Running(), 12);
    EXPECT_EQ(pool.Workers(), 12u);
    gate.Open();
    EXPECT_TRUE(testwait::Until([&] { return gate.done.load() == 13; }, 5000));
    EXPECT_EQ(gate.mostRunning, 12);
    EXPECT_EQ(pool.MostWorkers(), 12u);
    // Idle beyond 100 ms, the workers above the least go.
    EXPECT_TRUE(testwait::Until([&] { return pool.Workers() == 2u; }, 5000)) << pool.Workers();
    // And start again when needed.
    Gate again;
    for (int i = 0; i < 5; ++i) pool.enqueue(again.Job());
    EXPECT_TRUE(testwait::Until([&] { return again.Running() == 5; }, 5000));
    again.Open();
    EXPECT_TRUE(testwait::Until([&] { return again.done.load() == 5; }, 5000));
}

TEST(WorkerPool, ShutdownRunsWhatWasQueuedAndJoinsEveryWorker) {
    std::atomic<int> ran{0};
    {
        WorkerPool pool(1, 1, 10s);
        Gate gate;
        pool.enqueue(gate.Job());
        for (int i = 0; i < 20; ++i)
            pool.enqueue([&] {
                std::this_thread::sleep_for(1ms);
                ran.fetch_add(1);
            });
        gate.Open();
        pool.shutdown();
        EXPECT_EQ(pool.Workers(), 0u);
        EXPECT_EQ(ran.load(), 20);
        pool.enqueue([&] { ran.fetch_add(100); });  // after shutdown: dropped
    }
    EXPECT_EQ(ran.load(), 20);
}

namespace {
// A browser's kept-alive connection: one request answered, the connection
// left open as a browser leaves it between polls.
int KeptAliveConnection(int port, std::string* answer) {
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(sock);
        return -1;
    }
    const std::string request = "GET /favicon.ico HTTP/1.1\r\nHost: pool\r\n\r\n";
    ::send(sock, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[1024];
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, 4000) > 0) {
        const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
        if (n > 0)
            answer->assign(buffer, static_cast<size_t>(n));
    }
    return sock;
}
}  // namespace

// Sixty browsers keep their connections (more than the least workers and
// more than a pool sized for the event streams and a few requests): each is
// answered at once, and so is the next one. A fixed pool would leave the
// later ones waiting for an idle connection's keep-alive time to run out.
TEST(WorkerPool, KeptAliveBrowsersDoNotMakeTheNextOneWait) {
    const int port = ProgramInstance::FreeTcpPort();
    WebServer server(port);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(testwait::Until([&] { return server.IsListening(); }));
    std::vector<int> sockets;
    int unanswered = 0;
    for (int i = 0; i < 60; ++i) {
        std::string answer;
        sockets.push_back(KeptAliveConnection(port, &answer));
        if (answer.rfind("HTTP/1.1 200", 0) != 0)
            ++unanswered;
    }
    EXPECT_EQ(unanswered, 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(GetHttp(port, "/favicon.ico").status, 200);
    EXPECT_LT(clock.elapsed(), 3000);
    for (int s : sockets)
        if (s >= 0)
            ::close(s);
    EXPECT_TRUE(server.Stop());
}
