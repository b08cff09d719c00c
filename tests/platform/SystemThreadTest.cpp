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
    // Worker's clock readings: when it last finished a hook other than
    // OnPulse, and for each pulse how long after that it came.
    std::atomic<int64_t> lastWakeNs{0};
    std::vector<int64_t> pulseGapsNs;  // guarded by lock

    std::vector<uint32_t> Messages() {
        std::lock_guard<std::mutex> g(lock);
        return messages;
    }
    std::vector<uint32_t> Signals() {
        std::lock_guard<std::mutex> g(lock);
        return signals_;
    }
    std::vector<int64_t> PulseGapsNs() {
        std::lock_guard<std::mutex> g(lock);
        return pulseGapsNs;
    }
    // Owner, before Start: the table is the owner's until the thread exists.
    uint32_t Add(int fd) { return AddWaitHandle(fd); }

  protected:
    void OnStart() override {
        QThread::msleep(30);  // Start must wait for this
        ++starts;
        startDone = true;
        if (eventFd >= 0)
            AddWaitHandle(eventFd);
        lastWakeNs = NowNs();
    }
    void OnFinish() override { ++finishes; }
    void OnMessage(const ThreadMessage& m) override {
        {
            std::lock_guard<std::mutex> g(lock);
            messages.push_back(m.message);
        }
        if (blockOnMessage.load() != 0 && m.message == static_cast<uint32_t>(blockOnMessage.load()))
            while (!release.load()) QThread::msleep(5);
        lastWakeNs = NowNs();
    }
    void OnSignal(uint32_t index, int fd) override {
        uint64_t v;
        ssize_t n = ::read(fd, &v, sizeof v);
        (void)n;
        std::lock_guard<std::mutex> g(lock);
        signals_.push_back(index);
    }
    void OnPulse(uint64_t) override {
        {
            std::lock_guard<std::mutex> g(lock);
            pulseGapsNs.push_back(NowNs() - lastWakeNs.load());
        }
        ++pulses;
    }
    static int64_t NowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

bool WaitUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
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
    EXPECT_FALSE(t.Start()) << "a thread is started at most once";
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.Post(msg::App));
    EXPECT_FALSE(t.Stop(100)) << "nothing runs that could be stopped";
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
    constexpr int64_t kInterval = 400;
    Recorder t("Pulse", kInterval);
    ASSERT_TRUE(t.Start());
    // A burst several intervals long with a message every 30 ms: a pulse that
    // kept time regardless would fire in it, an idle time-out only fires
    // where this thread fell behind by a whole interval.
    constexpr int kBurst = 40;
    for (int i = 0; i < kBurst; ++i) {
        ASSERT_TRUE(t.Post(msg::App));
        QThread::msleep(30);
    }
    ASSERT_TRUE(WaitUntil([&] { return t.pulses.load() >= 1; }, 10000));
    EXPECT_EQ(t.Messages().size(), static_cast<size_t>(kBurst));
    // Each pulse, measured on the worker itself, came at least a whole
    // interval after it last woke for anything.
    for (int64_t gap : t.PulseGapsNs())
        EXPECT_GE(gap, kInterval * 1000000)
            << "a pulse came " << gap / 1000000 << " ms after the last message";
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

TEST(SystemThread, WaitHandlesStoredBeforeStartAreWaitedOnUpToTheLimit) {
    LogCapture log;
    Recorder t("Table", kInfinite);
    std::vector<int> fds;
    for (uint32_t i = 0; i <= SystemThread::kMaxHandles; ++i) {
        fds.push_back(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        ASSERT_GE(fds.back(), 0);
    }
    for (uint32_t i = 0; i < SystemThread::kMaxHandles; ++i) ASSERT_EQ(t.Add(fds[i]), i);
    EXPECT_EQ(t.Add(fds.back()), SystemThread::kMaxHandles) << "the 64th handle is refused";
    EXPECT_TRUE(log.WaitFor("!!!!! System thread wait table full: Table !!!!!"));
    ASSERT_TRUE(t.Start());
    const uint64_t one = 1;
    // The refused handle is not waited on: signalled before a message, it
    // would be reported before the message is handled.
    ASSERT_EQ(::write(fds.back(), &one, sizeof one), 8);
    ASSERT_TRUE(t.Post(msg::App));
    ASSERT_TRUE(WaitUntil([&] { return t.Messages().size() == 1; }));
    EXPECT_TRUE(t.Signals().empty());
    // The last slot and the first one each report their own index.
    for (uint32_t index : {SystemThread::kMaxHandles - 1, 0u}) {
        const size_t before = t.Signals().size();
        ASSERT_EQ(::write(fds[index], &one, sizeof one), 8);
        ASSERT_TRUE(WaitUntil([&] { return t.Signals().size() > before; })) << index;
        EXPECT_EQ(t.Signals().back(), index);
    }
    EXPECT_EQ(t.Signals(), (std::vector<uint32_t>{SystemThread::kMaxHandles - 1, 0u}));
    EXPECT_TRUE(t.Stop(2000));
    for (int fd : fds) ::close(fd);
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
    EXPECT_FALSE(t->Start()) << "an abandoned thread may still run: it is never started again";
    SystemThread::Dispose(t);  // kept alive: the hook is still running
    t->release = true;         // let the abandoned worker end on its own
    EXPECT_TRUE(WaitUntil([&] { return t->finishes.load() == 1; }));
}
