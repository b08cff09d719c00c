// The worker thread base: hand-shake, pulse as idle time-out, message
// draining around a quit, wait handles, and the bounded stop.

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/SystemThread.h"
#include "support/LogCapture.h"

namespace {

// Records every hook call in order; hooks can be made to block.
class Recorder : public SystemThread {
public:
    Recorder(const QString& name, uint32_t pulse) : SystemThread(name, pulse) {}

    std::mutex lock;
    std::vector<uint32_t> messages;  // guarded by lock
    std::vector<uint32_t> signals_;  // guarded by lock
    std::atomic<int> starts{0}, finishes{0}, pulses{0};
    std::atomic<bool> startDone{false};
    std::atomic<int> blockOnMessage{0};  // message code that blocks its hook
    std::atomic<bool> release{false};
    int eventFd = -1;
    std::atomic<int64_t> lastPulseMs{0};
    QElapsedTimer clock;

    std::vector<uint32_t> Messages() {
        std::lock_guard<std::mutex> g(lock);
        return messages;
    }

protected:
    void OnStart() override {
        QThread::msleep(30);  // Start must wait for this
        ++starts;
        startDone = true;
        if (eventFd >= 0) AddWaitHandle(eventFd);
    }
    void OnFinish() override { ++finishes; }
    void OnMessage(const ThreadMessage& m) override {
        {
            std::lock_guard<std::mutex> g(lock);
            messages.push_back(m.message);
        }
        if (blockOnMessage.load() != 0 && m.message == static_cast<uint32_t>(blockOnMessage.load()))
            while (!release.load()) QThread::msleep(5);
    }
    void OnSignal(uint32_t index, int fd) override {
        uint64_t v;
        ssize_t n = ::read(fd, &v, sizeof v);
        (void)n;
        std::lock_guard<std::mutex> g(lock);
        signals_.push_back(index);
    }
    void OnPulse(uint64_t) override {
        lastPulseMs = clock.elapsed();
        ++pulses;
    }
};

bool WaitUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(2);
    }
    return true;
}

}  // namespace

TEST(SystemThread, StartReturnsAfterOnStartAndLogsLifecycle) {
    LogCapture log;
    Recorder t("Lifecycle", kInfinite);
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.startDone.load());
    EXPECT_NE(t.ThreadId(), 0u);
    EXPECT_FALSE(t.Start()) << "a running thread cannot be started again";
    EXPECT_TRUE(t.Stop(2000));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(log.WaitFor("System thread completed: Lifecycle"));
    EXPECT_EQ(log.Count("System thread starting: Lifecycle"), 1);
    EXPECT_EQ(log.Count("System thread finished: Lifecycle"), 1);
    EXPECT_EQ(t.starts.load(), 1);
    EXPECT_EQ(t.finishes.load(), 1);
}

TEST(SystemThread, StopOnNeverStartedThreadReturnsFalseAndLogsNothing) {
    LogCapture log;
    Recorder t("Idle", 100);
    EXPECT_FALSE(t.Stop(100));
    EXPECT_FALSE(t.Post(msg::App)) << "nothing can be posted before the thread exists";
    log.Pump(50);
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST(SystemThread, QuitWithQueuedMessagesHandlesAllThenFinishesOnce) {
    Recorder t("Drain", kInfinite);
    t.blockOnMessage = msg::App;  // hold the loop in the first message
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(t.Post(msg::App));
    ASSERT_TRUE(WaitUntil([&] { return t.Messages().size() == 1; }));
    // Queued behind the blocked hook: before and after the quit.
    for (uint32_t i = 1; i <= 5; ++i) t.Post(msg::App + i);
    t.Post(msg::Quit);
    for (uint32_t i = 6; i <= 8; ++i) t.Post(msg::App + i);
    t.release = true;
    EXPECT_TRUE(t.Stop(3000));
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i <= 8; ++i) expected.push_back(msg::App + i);
    EXPECT_EQ(t.Messages(), expected);
    EXPECT_EQ(t.finishes.load(), 1);
}

TEST(SystemThread, PulseIsAnIdleTimeoutThatABurstDelays) {
    Recorder t("Pulse", 150);
    t.clock.start();
    ASSERT_TRUE(t.Start());
    // A burst faster than the interval: no pulse while it lasts.
    QElapsedTimer burst;
    burst.start();
    while (burst.elapsed() < 600) {
        t.Post(msg::App);
        QThread::msleep(30);
    }
    int64_t burstEnd = t.clock.elapsed();
    EXPECT_EQ(t.pulses.load(), 0) << "the pulse fired although messages kept arriving";
    ASSERT_TRUE(WaitUntil([&] { return t.pulses.load() >= 1; }));
    EXPECT_GE(t.lastPulseMs.load(), burstEnd + 100) << "the first pulse must come a whole interval after the burst";
    t.Stop(2000);
}

TEST(SystemThread, InfinitePulseNeverPulsesAndDiagnosticSaysInfinite) {
    LogCapture log;
    Recorder t("Forever", kInfinite);
    ASSERT_TRUE(t.Start());
    t.Post(msg::User);
    EXPECT_TRUE(log.WaitFor("System thread pulse(INFINITE): Forever"));
    log.Pump(300);
    EXPECT_EQ(t.pulses.load(), 0);
    t.ChangePulseInterval(40);
    EXPECT_TRUE(log.WaitFor("System thread pulse(40): Forever"));
    EXPECT_TRUE(WaitUntil([&] { return t.pulses.load() >= 2; }));
    t.Stop(2000);
}

TEST(SystemThread, SignalledWaitHandleCallsOnSignalWithItsIndex) {
    Recorder t("Handles", kInfinite);
    t.eventFd = ::eventfd(0, EFD_NONBLOCK);
    ASSERT_TRUE(t.Start());
    uint64_t one = 1;
    ASSERT_EQ(::write(t.eventFd, &one, sizeof one), 8);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> g(t.lock);
        return !t.signals_.empty();
    }));
    {
        std::lock_guard<std::mutex> g(t.lock);
        EXPECT_EQ(t.signals_.front(), 0u);
    }
    t.Stop(2000);
    ::close(t.eventFd);
}

TEST(SystemThread, StuckThreadIsTerminatedAfterItsLimitAndShutdownGoesOn) {
    LogCapture log;
    auto* t = new Recorder("Stuck", kInfinite);
    t->blockOnMessage = msg::App;
    ASSERT_TRUE(t->Start());
    t->Post(msg::App);
    ASSERT_TRUE(WaitUntil([&] { return t->Messages().size() == 1; }));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(t->Stop(300));
    EXPECT_GE(timer.elapsed(), 290);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(t->IsAbandoned());
    EXPECT_TRUE(log.WaitFor("!!!!! System thread terminated: Stuck !!!!!"));
    EXPECT_EQ(log.Count("System thread completed: Stuck"), 0);
    EXPECT_GE(SystemThread::AbandonedCount(), 1);
    SystemThread::Dispose(t);  // kept alive: the hook is still running
    t->release = true;         // let the abandoned worker end on its own
    EXPECT_TRUE(WaitUntil([&] { return t->finishes.load() == 1; }));
}
