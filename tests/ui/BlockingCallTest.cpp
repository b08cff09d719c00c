// Requests from worker threads that wait for the main thread: answered when
// the main thread is free, at once on the main thread itself, and released
// when the main thread stops taking calls.

#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "UiFixture.h"
#include "app/Documents.h"
#include "app/Settings.h"
#include "platform/MessageBox.h"
#include "ui/BlockingCall.h"
#include "ui/MainCalls.h"

namespace {
// Waits, without running events, until a worker waits for an answer.
bool WaitForCaller() {
    for (int i = 0; i < 5000; ++i) {
        if (guicall::WaitingCallers() > 0)
            return true;
        QThread::msleep(1);
    }
    return false;
}
}  // namespace

TEST_F(UiTest, WorkerQueryWaitsForABusyMainThreadAndGetsTheDocument) {
    window->handle_ClockMessage(QTime(10, 20, 30, 15));
    std::atomic<bool> done{false};
    std::optional<QJsonObject> result;
    std::thread worker([&] {
        result = mainwindow::QueryStatus(-1);
        done = true;
    });
    // The main thread is busy (takes no events) while the worker waits.
    ASSERT_TRUE(WaitForCaller());
    QThread::msleep(100);
    EXPECT_FALSE(done.load());
    EXPECT_EQ(guicall::WaitingCallers(), 1);
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(guicall::WaitingCallers(), 0);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value("midi_clock").toString(), "10:20:30.15");
}

TEST_F(UiTest, QueriesOnTheMainThreadRunAtOnce) {
    std::optional<QJsonObject> status = mainwindow::QueryStatus(5);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->value("midi_clock").toString(), "00:00:00.00");
    app::screens[0] = ScreenRecord{"Wall", "", QColor(255, 0, 0), true, 1, 2, 3, 4};
    app::screenCount = 1;
    std::optional<QJsonObject> config = mainwindow::QueryConfig();
    ASSERT_TRUE(config.has_value());
    const QJsonArray screens = config->value("screens").toArray();
    ASSERT_EQ(screens.size(), 1);
    EXPECT_EQ(screens[0].toObject().value("name").toString(), "Wall");
    EXPECT_EQ(screens[0].toObject().value("color").toString(), "#FF0000");
    // The document is emptied before it is filled again.
    app::ConfigDocument()["stale"] = 1;
    config = mainwindow::QueryConfig();
    EXPECT_FALSE(config->contains("stale"));
}

TEST_F(UiTest, ConcurrentWorkersEachGetTheirOwnAnswer) {
    constexpr int kWorkers = 4;
    constexpr int kCalls = 50;
    std::atomic<int> good{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i) {
                auto r = mainwindow::QueryConfig();
                if (r && r->contains("screens"))
                    ++good;
            }
            ++finished;
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return finished.load() == kWorkers; }, 20000));
    for (auto& t : workers) t.join();
    EXPECT_EQ(good.load(), kWorkers * kCalls);
}

TEST_F(UiTest, ClosingReleasesAWaitingWorkerAndTheCallNeverRunsLater) {
    std::atomic<int> ran{0};
    std::atomic<bool> done{false};
    bool answered = true;
    std::thread worker([&] {
        answered = guicall::Call(window.get(), [&ran] { ++ran; });
        done = true;
    });
    // The call is queued once its caller waits; the main thread has not looked.
    ASSERT_TRUE(WaitForCaller());
    guicall::Close();
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(answered);
    guicall::Reopen();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran.load(), 0);
    // Once closed, a new call returns at once.
    guicall::Close();
    std::thread late([&] { answered = guicall::Call(window.get(), [&ran] { ++ran; }); });
    late.join();
    EXPECT_FALSE(answered);
    guicall::Reopen();
}

TEST_F(UiTest, ACallWhoseTargetIsDeletedFirstReleasesTheWorker) {
    auto* target = new QObject();
    std::atomic<bool> done{false};
    std::optional<int> answer = 1;
    std::thread worker([&] {
        answer = guicall::Call(target, [] { return 7; });
        done = true;
    });
    ASSERT_TRUE(WaitForCaller());
    delete target;  // drops the queued call
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_FALSE(answer.has_value());
}

// With an operator, the box is shown on the main thread and the worker waits
// until it is answered.
TEST_F(UiTest, PopupFromAWorkerWaitsUntilTheOperatorAnswers) {
    const QByteArray nonInteractive = qgetenv("QUILVANE_NONINTERACTIVE");
    qunsetenv("QUILVANE_NONINTERACTIVE");
    std::atomic<bool> done{false};
    bool shown = false;
    std::thread worker([&] {
        shown = mainwindow::PopupMessage(QtCriticalMsg, "Script Error Detected", "Line 3");
        done = true;
    });
    struct Seen {
        bool box = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        int waiting = -1;
        bool doneWhileShown = true;
    } seen;
    // The box runs its own event loop; this timer answers it from inside.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer.stop();
        seen = {true,       box->icon(), box->windowTitle(), box->text(), guicall::WaitingCallers(),
                done.load()};
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    const bool finished = WaitUntil([&] { return done.load(); }, 10000);
    qputenv("QUILVANE_NONINTERACTIVE", nonInteractive);
    ASSERT_TRUE(finished);
    worker.join();
    EXPECT_TRUE(shown);
    ASSERT_TRUE(seen.box);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.title, "Script Error Detected");
    EXPECT_EQ(seen.text, "Line 3");
    EXPECT_EQ(seen.waiting, 1);
    EXPECT_FALSE(seen.doneWhileShown);
}

// Without an operator the box is logged and answered with its default.
TEST_F(UiTest, PopupFromAWorkerWithoutAnOperatorIsAnsweredAtOnce) {
    std::atomic<bool> done{false};
    bool shown = false;
    std::thread worker([&] {
        shown = mainwindow::PopupMessage(QtWarningMsg, "Script Error Detected", "Line 3");
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(LastMessageBoxTitle(), "Script Error Detected");
    EXPECT_EQ(LastMessageBoxText(), "Line 3");
}

TEST_F(UiTest, ModifyConfigLogsTextThatIsNoJsonObject) {
    const char* bad[] = {"{not json", "[1,2]", ""};
    for (const char* text : bad) {
        log->Clear();
        const auto result = mainwindow::ModifyConfig(QByteArray(text));
        ASSERT_TRUE(result.has_value()) << text;
        EXPECT_EQ(result->kind, ConfigVerbResult::Kind::Refused) << text;
        EXPECT_TRUE(log->WaitFor("WARN|Invalid configuration request: ")) << text;
    }
    const auto unknown = mainwindow::ModifyConfig(R"({"verb":"paint-the-moon"})");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->kind, ConfigVerbResult::Kind::Unknown);
    EXPECT_TRUE(log->WaitFor("Configuration verb paint-the-moon has no handler"));
}

TEST_F(UiTest, ClockMessagesFromAWorkerArriveInOrder) {
    std::thread worker([] {
        for (int f = 0; f < 30; ++f) mainwindow::ClockMessage(QTime(0, 0, 1, f));
    });
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return window->MidiClockText() == "00:00:01.29"; }));
}
