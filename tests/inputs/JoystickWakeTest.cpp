// The joystick thread's wait, with a folder of the test's own standing in
// for /dev/input and a FIFO for the joystick's device node (these machines
// have no input devices): what ends a wait, and which timed askings of SDL
// follow. A watchdog ends a wait that nothing else ends, so a fault fails
// the test instead of hanging it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "inputs/JoystickWake.h"

namespace {

class JoystickWakeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_GE(wakeFd, 0);
    }
    void TearDown() override { ::close(wakeFd); }

    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    // Waits as the thread does. True when something other than the
    // watchdog ended the wait.
    bool Woken(JoystickWake& wake) {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;    // guarded by lock
        bool barked = false;  // guarded by lock
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lk(lock);
            if (!changed.wait_for(lk, std::chrono::seconds(5), [&] { return done; })) {
                barked = true;
                const uint64_t one = 1;
                [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
            }
        });
        wake.Wait();
        {
            std::lock_guard<std::mutex> g(lock);
            done = true;
        }
        changed.notify_all();
        watchdog.join();
        return !barked;
    }

    static bool Settling(const JoystickWake& wake) {
        const int t = wake.TimeoutMs();
        return t > 0 && t <= JoystickWake::kSettleStepMs;
    }

    QTemporaryDir dir;
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

// Idle, the wait has no time-out. A change in the input folder (or the
// folder itself appearing) ends it and SDL is then asked every 20 ms for a
// while; other names in the parent folder end it but ask nothing more.
TEST_F(JoystickWakeTest, FolderChangesEndTheWait) {
    struct Case {
        const char* what;
        bool inputExists;
        bool nodeExists;
        std::function<bool()> change;
        bool settles;
    };
    const std::string input = Path("input");
    const std::string node = Path("input/event7");
    const auto make = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        return fd >= 0 && ::close(fd) == 0;
    };
    const Case cases[] = {
        {"folder appears", false, false, [&] { return ::mkdir(input.c_str(), 0755) == 0; }, true},
        {"other name in the parent", false, false,
         [&] { return ::mkdir(Path("other").c_str(), 0755) == 0; }, false},
        {"node appears", true, false, [&] { return make(node); }, true},
        {"node permissions change", true, true, [&] { return ::chmod(node.c_str(), 0600) == 0; },
         true},
        {"node goes", true, true, [&] { return ::unlink(node.c_str()) == 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        if (c.inputExists) {
            ASSERT_EQ(::mkdir(input.c_str(), 0755), 0);
        }
        if (c.nodeExists) {
            ASSERT_TRUE(make(node));
        }
        JoystickWake wake(wakeFd, input);
        wake.WatchDevices();
        EXPECT_EQ(wake.TimeoutMs(), -1);
        ASSERT_TRUE(c.change());
        EXPECT_TRUE(Woken(wake));
        EXPECT_EQ(Settling(wake), c.settles) << wake.TimeoutMs();
    }
}

// Without any folder to watch, SDL is asked for new devices once a second.
TEST_F(JoystickWakeTest, NothingToWatchAsksOnceASecond) {
    JoystickWake wake(wakeFd, Path("missing/input"));
    wake.WatchDevices();
    EXPECT_EQ(wake.TimeoutMs(), JoystickWake::kUnwatchedMs);
}

// The wake eventfd ends the wait and is read, so the next one blocks.
TEST_F(JoystickWakeTest, TheWakeFdEndsTheWait) {
    ASSERT_EQ(::mkdir(Path("input").c_str(), 0755), 0);
    JoystickWake wake(wakeFd, Path("input"));
    wake.WatchDevices();
    const uint64_t one = 1;
    ASSERT_EQ(::write(wakeFd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_TRUE(Woken(wake));
    uint64_t value;
    EXPECT_EQ(::read(wakeFd, &value, sizeof value), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(wake.TimeoutMs(), -1);
}

// A followed node ends the wait when it has something, which is read; when
// it hangs up the device is gone, and SDL is asked every 20 ms for a while.
// A node that cannot be followed is asked every 10 ms while it is open,
// unless told otherwise (a virtual joystick).
TEST_F(JoystickWakeTest, FollowsTheNodeUntilItGoes) {
    ASSERT_EQ(::mkdir(Path("input").c_str(), 0755), 0);
    const std::string node = Path("input/event3");
    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
    JoystickWake wake(wakeFd, Path("input"));
    wake.WatchDevices();
    ASSERT_TRUE(wake.Follow(node.c_str(), true));
    EXPECT_EQ(wake.TimeoutMs(), -1);

    const int writer = ::open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    char report[48] = {};
    ASSERT_EQ(::write(writer, report, sizeof report), static_cast<ssize_t>(sizeof report));
    EXPECT_TRUE(Woken(wake));
    int unread = -1;
    ASSERT_EQ(::ioctl(writer, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(wake.TimeoutMs(), -1);

    ::close(writer);
    EXPECT_TRUE(Woken(wake));
    EXPECT_TRUE(Settling(wake)) << wake.TimeoutMs();

    struct Case {
        const char* path;
        bool pollOtherwise;
        int timeout;
    };
    const Case cases[] = {
        {nullptr, true, JoystickWake::kUnfollowedMs},
        {"", true, JoystickWake::kUnfollowedMs},
        {"/nonexistent/event9", true, JoystickWake::kUnfollowedMs},
        {nullptr, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        JoystickWake other(wakeFd, Path("input"));
        other.WatchDevices();
        EXPECT_FALSE(other.Follow(c.path, c.pollOtherwise));
        EXPECT_EQ(other.TimeoutMs(), c.timeout);
        other.Unfollow();
        EXPECT_EQ(other.TimeoutMs(), -1);
    }
}

}  // namespace
