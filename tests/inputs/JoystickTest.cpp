// The joystick thread in-process. There is no way to make a real input
// device on these machines, so SDL's virtual joysticks stand in for one:
// they are made, pressed and removed on the joystick thread (RunOnThread),
// where every SDL call of the program happens, and drive the same loop a
// real device does. Checked: presses become STICK events and trigger
// notices, releases and other inputs only a line or nothing; devices come
// and go; the thread stops, waits without a time-out while idle, and is
// abandoned when it does not stop in time.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "app/Globals.h"
#include "inputs/JoystickThread.h"
#include "platform/MainHub.h"
#include "playback/Events.h"
#include "script/ScriptThread.h"
#include "tests/command/LogLines.h"
#include "tests/command/QtPrinters.h"
#include "tests/support/PostRecorder.h"
#include "tests/support/Wait.h"

namespace {

using Trigger = std::pair<int, int>;  // (kind, value) of a trigger notice

class JoystickTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A real joystick plugged into this machine would be SDL's device 0
        // and take the place the tests give their virtual one.
        LogLines probeLog;
        JoystickThread probe;
        if (probe.Start()) {
            const QRegularExpression detected(R"(^INFO: Detected (\d+) joysticks$)");
            int count = -1;
            probeLog.WaitUntil([&] {
                for (const QString& line : probeLog.Lines())
                    if (auto m = detected.match(line); m.hasMatch())
                        count = m.captured(1).toInt();
                return count >= 0;
            });
            s_realJoystick = count != 0;
        }
    }

    void SetUp() override {
        if (s_realJoystick)
            GTEST_SKIP() << "a joystick is plugged in: it would be device 0";
        engine = new ScriptThread("Script", 0);
        ASSERT_TRUE(engine->Start());
        app::scriptThread = engine;
        // Lines that earlier tests logged after their log window had gone.
        log.Clear();
    }

    void TearDown() override {
        if (joystick)
            joystick->Stop();
        joystick.reset();
        if (engine) {
            app::scriptThread = nullptr;
            engine->Stop(5000);
            SystemThread::Dispose(engine);
        }
    }

    void StartJoystick(uint32_t stopLimitMs = JoystickThread::kStopLimitMs) {
        joystick = std::make_unique<JoystickThread>(stopLimitMs);
        ASSERT_TRUE(joystick->Start());
        ASSERT_TRUE(log.WaitFor("INFO: Detected 0 joysticks"));
    }

    // A virtual joystick with `buttons` buttons, two axes and a hat; its
    // instance id, or -1.
    SDL_JoystickID Attach(const char* name, int buttons) {
        SDL_JoystickID id = -1;
        EXPECT_TRUE(joystick->RunOnThread([&] {
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_ARCADE_PAD;
            desc.naxes = 2;
            desc.nhats = 1;
            desc.nbuttons = static_cast<Uint16>(buttons);
            desc.name = name;
            const int index = SDL_JoystickAttachVirtualEx(&desc);
            if (index >= 0)
                id = SDL_JoystickGetDeviceInstanceID(index);
        }));
        return id;
    }

    bool Detach(SDL_JoystickID id) {
        bool done = false;
        EXPECT_TRUE(joystick->RunOnThread([&] {
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id)
                    done = SDL_JoystickDetachVirtual(i) == 0;
        }));
        return done;
    }

    // Changes an input of an open virtual joystick. RunOnThread returns once
    // the thread has handled the events the change caused, so whatever it
    // logged and posted is on its way to this thread. False when the
    // joystick is not open.
    bool Change(SDL_JoystickID id, const std::function<int(SDL_Joystick*)>& change) {
        bool done = false;
        EXPECT_TRUE(joystick->RunOnThread([&] {
            SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
            done = j && change(j) == 0;
        }));
        return done;
    }
    bool Button(SDL_JoystickID id, int button, bool pressed) {
        return Change(id, [&](SDL_Joystick* j) {
            return SDL_JoystickSetVirtualButton(j, button, pressed ? SDL_PRESSED : SDL_RELEASED);
        });
    }
    bool Click(SDL_JoystickID id, int button) {
        return Button(id, button, true) && Button(id, button, false);
    }

    QList<Trigger> Triggers() {
        QCoreApplication::processEvents();
        QList<Trigger> out;
        for (const PostRecorder::Post& p : window.posts)
            if (p.code == code::Trigger)
                out << Trigger(static_cast<int>(p.w), static_cast<int>(p.l));
        return out;
    }
    bool WaitForTriggers(const QList<Trigger>& expected) {
        return testwait::Until([&] { return Triggers().size() >= expected.size(); }) &&
               Triggers() == expected;
    }

    // The joystick thread's lines, in order.
    QStringList JoyLines() {
        QStringList out;
        for (const QString& line : log.Lines())
            if (line.contains("Joy") || line.contains("JOY(") ||
                line.contains("Simple DirectMedia Layer") || line.contains("joystick"))
                out << line;
        return out;
    }

    static inline bool s_realJoystick = false;
    LogLines log;
    PostRecorder window;
    ScriptThread* engine = nullptr;
    std::unique_ptr<JoystickThread> joystick;
};

// SDL's button 0 is button number 1 and button 1 is number 2: a script
// waiting for STICK 2 and then STICK 1 goes on at each press in turn, and
// the main window gets (5, 2) and (5, 1).
TEST_F(JoystickTest, ButtonZeroIsStickOne) {
    ASSERT_NO_FATAL_FAILURE(StartJoystick());
    const SDL_JoystickID pad = Attach("Test Pad", 4);
    ASSERT_GE(pad, 0);
    ASSERT_TRUE(log.WaitFor("INFO: Joystick detected (Name:Test Pad Buttons:4)"));

    const QString name = QStringLiteral("stick-wait");
    ASSERT_TRUE(
        engine->StartFromLines({"WAIT STICK 2", "WAIT STICK 1", "VAR N", "INC N"}, name, false));
    for (int button : {1, 0}) {
        const QString waiting = QString("Script wait stick(%1): %2").arg(button + 1).arg(name);
        ASSERT_TRUE(log.WaitUntil([&] { return log.CountContaining(waiting) == 1; }))
            << waiting.toStdString();
        ASSERT_TRUE(Click(pad, button));
    }
    ASSERT_TRUE(log.WaitUntil([&] { return log.CountContaining("Script finished: " + name); }));
    EXPECT_EQ(log.CountContaining("Script continue(STICK=2): " + name), 1);
    EXPECT_EQ(log.CountContaining("Script continue(STICK=1): " + name), 1);
    EXPECT_EQ(log.CountContaining("Script increment(N=1): " + name), 1);
    EXPECT_TRUE(WaitForTriggers({{event::Stick, 2}, {event::Stick, 1}}));

    const QString id = QString::number(pad);
    const QStringList debug = {
        "DEBUG: JOY(" + id + ") BUTTON(1) STATE(1)", "DEBUG: JOY(" + id + ") BUTTON(1) STATE(0)",
        "DEBUG: JOY(" + id + ") BUTTON(0) STATE(1)", "DEBUG: JOY(" + id + ") BUTTON(0) STATE(0)"};
    EXPECT_EQ(JoyLines().filter("DEBUG:"), debug);
}

// Each press is one trigger with the button number and a line; a release
// is only a line; axes and the hat are nothing. A last click closes each
// case: its trigger arrives after anything the input before it would have
// posted.
TEST_F(JoystickTest, OnlyPressesPost) {
    ASSERT_NO_FATAL_FAILURE(StartJoystick());
    const SDL_JoystickID pad = Attach("Wide Pad", 32);
    ASSERT_GE(pad, 0);
    const auto line = [&](int button, int state) {
        return QString("DEBUG: JOY(%1) BUTTON(%2) STATE(%3)").arg(pad).arg(button).arg(state);
    };
    const auto axis = [](SDL_Joystick* j) { return SDL_JoystickSetVirtualAxis(j, 0, 20000); };
    const auto hat = [](SDL_Joystick* j) { return SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_UP); };
    const int last = 31;
    struct Case {
        const char* what;
        std::function<bool()> input;
        QList<Trigger> posted;
        QStringList logged;
    };
    const Case cases[] = {
        {"press button 0", [&] { return Button(pad, 0, true); }, {{event::Stick, 1}}, {line(0, 1)}},
        {"release button 0", [&] { return Button(pad, 0, false); }, {}, {line(0, 0)}},
        {"press button 9",
         [&] { return Button(pad, 9, true); },
         {{event::Stick, 10}},
         {line(9, 1)}},
        {"press button 9 while held", [&] { return Button(pad, 9, true); }, {}, {}},
        {"release button 9", [&] { return Button(pad, 9, false); }, {}, {line(9, 0)}},
        {"axis", [&] { return Change(pad, axis); }, {}, {}},
        {"hat", [&] { return Change(pad, hat); }, {}, {}},
    };
    QList<Trigger> posted;
    QStringList logged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.input());
        ASSERT_TRUE(Click(pad, last));
        posted << c.posted << Trigger{event::Stick, last + 1};
        logged << c.logged << line(last, 1) << line(last, 0);
        EXPECT_TRUE(WaitForTriggers(posted));
        EXPECT_EQ(JoyLines().filter("DEBUG:"), logged);
    }
}

// Plugged in after the start, the joystick is opened; unplugged, closed;
// plugged in again, opened again, and its presses count each time.
TEST_F(JoystickTest, PlugUnplugAndPlugAgain) {
    ASSERT_NO_FATAL_FAILURE(StartJoystick());
    SDL_version version;
    ASSERT_TRUE(joystick->RunOnThread([&] { SDL_GetVersion(&version); }));
    EXPECT_EQ(JoyLines(), QStringList({"INFO: Joy Stick thread starting",
                                       QString("INFO: Simple DirectMedia Layer Version %1.%2.%3")
                                           .arg(version.major)
                                           .arg(version.minor)
                                           .arg(version.patch),
                                       "INFO: Detected 0 joysticks"}));
    QList<Trigger> expected;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const SDL_JoystickID pad = Attach("Button Box", 6);
        ASSERT_GE(pad, 0);
        EXPECT_TRUE(log.WaitUntil([&] {
            return log.CountContaining("INFO: Joystick detected (Name:Button Box Buttons:6)") ==
                   round;
        }));
        ASSERT_TRUE(Click(pad, 5));
        expected << Trigger{event::Stick, 6};
        EXPECT_TRUE(WaitForTriggers(expected));
        ASSERT_TRUE(Detach(pad));
        EXPECT_TRUE(log.WaitUntil([&] {
            return log.CountContaining("INFO: Joystick removed (Name:Button Box Buttons:6)") ==
                   round;
        }));
        EXPECT_FALSE(Click(pad, 5)) << "the unplugged joystick is closed";
    }
    EXPECT_EQ(Triggers(), expected);
}

// A second joystick is left alone while one is open. When the open one
// goes, the other is not opened until a device is added again, and then
// the one opened is device 0, whichever was added.
TEST_F(JoystickTest, OnlyTheFirstJoystickIsOpen) {
    ASSERT_NO_FATAL_FAILURE(StartJoystick());
    const SDL_JoystickID first = Attach("First", 4);
    const SDL_JoystickID second = Attach("Second", 8);
    ASSERT_TRUE(first >= 0 && second >= 0);
    ASSERT_TRUE(Click(first, 0));
    EXPECT_FALSE(Click(second, 0)) << "the second joystick is not open";
    ASSERT_TRUE(Detach(first));
    EXPECT_FALSE(Click(second, 0)) << "nor after the first is gone";
    const SDL_JoystickID third = Attach("Third", 2);
    ASSERT_GE(third, 0);
    ASSERT_TRUE(Click(second, 1));
    EXPECT_TRUE(WaitForTriggers({{event::Stick, 1}, {event::Stick, 2}}));
    EXPECT_EQ(JoyLines().filter("INFO: Joystick"),
              QStringList({"INFO: Joystick detected (Name:First Buttons:4)",
                           "INFO: Joystick removed (Name:First Buttons:4)",
                           "INFO: Joystick detected (Name:Second Buttons:8)"}));
}

// Stop ends the thread in time with and without a joystick, also right
// after the start; SDL is shut down (its virtual joysticks go with it) and
// a new thread can start it again. A thread object starts once.
TEST_F(JoystickTest, StopEndsTheThreadAndSdl) {
    struct Case {
        const char* what;
        bool plugged;
        QStringList ending;
    };
    const Case cases[] = {
        {"right after the start",
         false,
         {"INFO: Joy Stick thread cleanup", "INFO: Joy Stick thread finished"}},
        {"with a joystick",
         true,
         {"INFO: Joy Stick thread cleanup", "INFO: Joystick removed (Name:Pad Buttons:3)",
          "INFO: Joy Stick thread finished"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        ASSERT_NO_FATAL_FAILURE(StartJoystick());
        if (c.plugged) {
            ASSERT_GE(Attach("Pad", 3), 0);
            ASSERT_TRUE(log.WaitFor("INFO: Joystick detected (Name:Pad Buttons:3)"));
        }
        EXPECT_TRUE(joystick->Stop());
        EXPECT_FALSE(joystick->IsRunning());
        EXPECT_TRUE(joystick->HasEnded());
        EXPECT_FALSE(joystick->IsAbandoned());
        EXPECT_TRUE(log.WaitUntil([&] { return JoyLines().endsWith(c.ending.last()); }));
        const QStringList lines = JoyLines();
        EXPECT_EQ(lines.mid(lines.size() - c.ending.size()), c.ending);
        EXPECT_FALSE(joystick->RunOnThread([] {}));
        EXPECT_FALSE(joystick->Stop());
        EXPECT_FALSE(joystick->Start());

        // The next thread finds SDL shut down: no joystick left.
        log.Clear();
        ASSERT_NO_FATAL_FAILURE(StartJoystick());
        EXPECT_TRUE(joystick->Stop());
    }
    EXPECT_EQ(log.CountContaining("WARN"), 0);
}

// While nothing happens the thread blocks in poll() without a time-out
// (SDL_WaitEvent would wake it every millisecond), with a virtual joystick
// open or none.
bool BlockedWithoutTimeout(int tid) {
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> f = file.readAll().simplified().split(' ');
    if (f.size() < 4)
        return false;
    bool ok = false;
    const long number = f[0].toLong(&ok);
    const qulonglong timeout = f[3].toULongLong(&ok, 16);
#ifdef SYS_poll
    if (number == SYS_poll)
        return static_cast<int>(timeout) == -1;
#endif
    return number == SYS_ppoll && timeout == 0;  // no timespec
}

TEST_F(JoystickTest, IdleWaitHasNoTimeout) {
    for (bool plugged : {false, true}) {
        SCOPED_TRACE(plugged ? "a joystick open" : "no joystick");
        ASSERT_NO_FATAL_FAILURE(StartJoystick());
        if (plugged) {
            ASSERT_TRUE(Click(Attach("Idle Pad", 2), 0));
        }
        EXPECT_TRUE(testwait::Until([&] { return BlockedWithoutTimeout(joystick->ThreadId()); }));
        EXPECT_TRUE(joystick->Stop());
    }
}

// A thread that does not end within the stop limit is abandoned with the
// warning, here and on standard error, and keeps SDL: no other joystick
// thread can start, and SDL is not shut down under it. Freed later, it ends
// by itself and gives SDL back. Its object can go meanwhile.
TEST_F(JoystickTest, AThreadThatDoesNotStopIsAbandoned) {
    ASSERT_NO_FATAL_FAILURE(StartJoystick(50));
    ASSERT_GE(Attach("Stuck Pad", 2), 0);
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false;  // guarded by lock
    bool freed = false;   // guarded by lock
    ASSERT_TRUE(joystick->RunOnThread(
        [&] {
            std::unique_lock<std::mutex> lk(lock);
            inside = true;
            changed.notify_all();
            changed.wait(lk, [&] { return freed; });
        },
        false));
    {
        std::unique_lock<std::mutex> lk(lock);
        changed.wait(lk, [&] { return inside; });
    }
    const int before = JoystickThread::AbandonedCount();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(joystick->Stop());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("WARNING: The Joy Stick thread was terminated\n"), std::string::npos) << err;
    EXPECT_TRUE(joystick->IsAbandoned());
    EXPECT_FALSE(joystick->HasEnded());
    EXPECT_EQ(JoystickThread::AbandonedCount(), before + 1);
    EXPECT_TRUE(log.WaitFor("WARN: The Joy Stick thread was terminated"));

    JoystickThread other;
    EXPECT_FALSE(other.Start());
    EXPECT_TRUE(
        log.WaitFor("ERROR: Unable to initialise the joystick input: an earlier joystick thread "
                    "still holds SDL"));

    joystick.reset();
    {
        std::lock_guard<std::mutex> g(lock);
        freed = true;
    }
    changed.notify_all();
    EXPECT_TRUE(
        log.WaitUntil([&] { return JoyLines().endsWith("INFO: Joy Stick thread finished"); }));
    EXPECT_EQ(JoyLines().filter("INFO: Joystick removed (Name:Stuck Pad Buttons:2)").size(), 1);
    // SDL is given back once the thread has shut it down.
    EXPECT_TRUE(testwait::Until([&] {
        joystick = std::make_unique<JoystickThread>();
        return joystick->Start();
    }));
}

}  // namespace
