// Screens created and deleted while commands and scripts address every
// screen number: no command reaches a freed station (the sanitizer builds
// run this too), the table stays numbered in order, and threads, descriptors
// and memory come back to where they were.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "UiFixture.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "command/TaskEngine.h"
#include "platform/AudioDevices.h"
#include "platform/Log.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "script/ScriptThread.h"
#include "ui/ScreenSetup.h"

namespace {
int Count(const char* folder) {
    return static_cast<int>(QDir(QString::fromLatin1(folder))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                                .size());
}

long ResidentKb() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// Sends commands to every screen number, 1 to 33, until told to stop.
class Commander {
  public:
    Commander() : m_thread([this] { Run(); }) {}
    ~Commander() {
        m_stop = true;
        m_thread.join();
    }
    int Sent() const { return m_sent.load(); }

  private:
    void Run() {
        TaskEngine engine;
        const char* words[] = {"text churn",
                               "volume 40",
                               "wipe",
                               "alpha",
                               "clear",
                               "stop",
                               "fadeout step=255 delay=1"};
        std::mt19937 random(7);
        while (!m_stop) {
            const int screen = 1 + static_cast<int>(random() % 33);
            const QByteArray line = QByteArray(words[random() % std::size(words)]) +
                                    " screen=" + QByteArray::number(screen);
            engine.ExecuteCommand(0, "churn", 0, line);
            ++m_sent;
            // A pace the log window keeps up with (each command logs two lines).
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::thread m_thread;
};
}  // namespace

class StationChurn : public UiTest {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(InitMediaFramework()); }
    void SetUp() override {
        UiTest::SetUp();
        logcore::SetDebug(false);  // the loops below would flood the window
        Complete();
        system = new ScriptThread("Script", 0);
        ASSERT_TRUE(system->Start());
        app::scriptThread = system;
    }
    void TearDown() override {
        app::scriptThread = nullptr;
        system->Stop(5000);
        SystemThread::Dispose(system);
        UiTest::TearDown();
    }

    // Every station sits at its own position with the numbers that go with it.
    void ExpectNumbered() {
        const std::shared_ptr<const StationList> table = app::Stations();
        ASSERT_EQ(static_cast<int>(table->size()), app::screenCount.load());
        for (int i = 0; i < static_cast<int>(table->size()); ++i) {
            const StationRef& s = (*table)[static_cast<size_t>(i)];
            ASSERT_TRUE(s);
            EXPECT_EQ(s->Index(), i);
            EXPECT_EQ(s->Fader()->ScreenNumber(), i + 1);
            EXPECT_EQ(s->Record().name, app::screens[i].name);
            s->WithScriptEngine([i](ScriptThread* e) { EXPECT_EQ(e->EngineNumber(), i + 1); });
        }
    }

    // 32 screens created, each screen's engine looping over commands to its
    // own screen, then deleted from the front, the middle and the back.
    void Round(std::mt19937& random) {
        for (int i = 0; i < kMaxScreens; ++i) {
            ScreenRecord r;
            r.width = 32;
            r.height = 24;
            ASSERT_TRUE(screensetup::CreateScreen(r));
            app::StationAt(i)->WithScriptEngine([](ScriptThread* e) {
                e->StartFromLines({":A", "text own", "SLEEP 20", "clear", "JUMP A"}, "own", false);
            });
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(screensetup::CanCreate());
        ExpectNumbered();
        while (app::screenCount.load() > 0) {
            const int count = app::screenCount.load();
            const int at = static_cast<int>(random() % static_cast<unsigned>(count));
            ASSERT_TRUE(screensetup::DeleteScreenAt(at));
            ExpectNumbered();
            QCoreApplication::processEvents();
        }
    }

    ScriptThread* system = nullptr;
};

TEST_F(StationChurn, ScreensComeAndGoUnderCommandsAndScripts) {
    // The system engine addresses screens by number as fast as it can.
    ASSERT_TRUE(system->StartFromLines(
        {":A", "text sys screen=1", "volume 30 screen=32", "wipe screen=2", "SLEEP 2", "JUMP A"},
        "sys", false));
    std::mt19937 random(11);
    {
        Commander commander;
        Round(random);  // warm-up: first windows, fonts, pools
    }
    WaitUntil([] { return false; }, 300);
    const int threads = Count("/proc/self/task");
    const int fds = Count("/proc/self/fd");
    const long rss = ResidentKb();
    int sent = 0;
    {
        Commander commander;
        Round(random);
        Round(random);
        sent = commander.Sent();
    }
    WaitUntil([] { return false; }, 300);
    EXPECT_GT(sent, 100);
    EXPECT_EQ(Count("/proc/self/fd"), fds);
    EXPECT_LE(Count("/proc/self/task"), threads);
    // Two more rounds of 32 stations each cost no lasting memory (a station
    // with its windows and threads is several MB). The sanitizers keep freed
    // memory back on purpose, so only the plain build can tell.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(ResidentKb() - rss, 16 * 1024) << "kB before " << rss;
#else
    (void)rss;
#endif
    EXPECT_EQ(SystemThread::AbandonedCount(), 0);
}
