// The script engine as a thread: starting and replacing scripts, events and
// waits, stops, notifications, popups, file loading, the hand-over from many
// threads, sleeps kept up by messages, and staying responsive in a loop
// without SLEEP.
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "platform/Log.h"
#include "platform/MainHub.h"

namespace {
constexpr uint kStarted = code::ScriptStarted;
constexpr uint kStopped = code::ScriptStopped;
}  // namespace

// On a screen engine "@" is the engine's own number; only the exact event
// (kind and value) lets the script go on.
TEST_F(EngineTest, WaitAtWaitsForTheEngineOwnScreen) {
    QString name = FreshName("screen");
    int from = log->entries.size();
    ASSERT_TRUE(screen->StartFromLines({"WAIT VIDEO @", "VAR N", "INC N"}, name, false));
    ASSERT_GE(WaitForLine("Script wait video(1): " + name, from), 0);
    screen->PostEvent(scriptevent::Video, 2);
    screen->PostEvent(scriptevent::Queue, 1);
    screen->PostEvent(scriptevent::Fader, 1);
    screen->PostEvent(scriptevent::Video, 1);
    ASSERT_GE(WaitForLine("Script finished: " + name, from), 0);
    EXPECT_TRUE(
        InOrder({"Script continue(VIDEO=1): " + name, "Script increment(N=1): " + name}, from));
    EXPECT_EQ(log->Count("Script continue(VIDEO=1): " + name), 1);
}

// An event that arrives before the WAIT runs is not remembered: neither one
// queued before the start nor one that arrives while the script waits for
// something else.
TEST_F(EngineTest, EventsBeforeTheWaitAreForgotten) {
    QString name = FreshName("early");
    int from = log->entries.size();
    system->PostEvent(scriptevent::Network, 7);
    ASSERT_TRUE(system->StartFromLines(
        {"VAR N", "INC N", "WAIT NETWORK 6", "WAIT NETWORK 7", "INC N"}, name, false));
    ASSERT_GE(WaitForLine("Script wait network(6): " + name, from), 0);
    system->PostEvent(scriptevent::Network, 7);
    system->PostEvent(scriptevent::Network, 6);
    ASSERT_GE(WaitForLine("Script wait network(7): " + name, from), 0);
    Pump(50);
    EXPECT_TRUE(Absent("Script continue(NETWORK=7): " + name, from));
    EXPECT_EQ(system->ScriptName(), name);
    EXPECT_EQ(system->StatementCount(), 4);
    BroadcastEvent(scriptevent::Network, 7);
    ASSERT_GE(WaitForLine("Script finished: " + name, from), 0);
    EXPECT_TRUE(InOrder({"Script continue(NETWORK=6): " + name,
                         "Script continue(NETWORK=7): " + name, "Script increment(N=2): " + name},
                        from));
    EXPECT_EQ(log->Count("Script continue(NETWORK=7): " + name), 1);
}

// "Stop all scripts" during a WAIT clears it: a later matching event does nothing.
TEST_F(EngineTest, StopClearsAPendingWait) {
    QString name = FreshName("stopwait");
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines({"WAIT NETWORK 9", "VAR N", "INC N"}, name, false));
    ASSERT_GE(WaitForLine("Script wait network(9): " + name, from), 0);
    // Counted once the line is in: notices the engine sent before it are in too.
    int stopsBefore = window->CountNotices(kStopped, 0);
    StopAllScripts();
    ASSERT_TRUE(WaitUntil([&] { return window->CountNotices(kStopped, 0) > stopsBefore; }));
    EXPECT_EQ(system->StatementCount(), 0);
    BroadcastEvent(scriptevent::Network, 9);
    Sync(system);
    EXPECT_TRUE(Absent("Script continue(NETWORK=9): " + name, from));
    EXPECT_TRUE(Absent("Script increment(N=1): " + name, from));
    EXPECT_TRUE(Absent("Script finished: " + name, from));
}

// A start with an empty path or no lines does nothing: the script goes on.
TEST_F(EngineTest, EmptyStartLeavesTheRunningScript) {
    QString name = FreshName("stay");
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines({"WAIT NETWORK 61", "VAR N", "INC N"}, name, false));
    ASSERT_GE(WaitForLine("Script wait network(61): " + name, from), 0);
    ASSERT_TRUE(system->StartFromFile(QString(), FreshName("nopath"), false));
    ASSERT_TRUE(system->StartFromLines({}, FreshName("nolines"), false));
    system->PostEvent(scriptevent::Network, 61);
    ASSERT_GE(WaitForLine("Script finished: " + name, from), 0);
    EXPECT_TRUE(
        InOrder({"Script continue(NETWORK=61): " + name, "Script increment(N=1): " + name}, from));
}

// A new start replaces the engine's script without a "finished" line for the
// old one; the other engine's script is untouched.
TEST_F(EngineTest, StartingReplacesOnlyThatEngineScript) {
    QString keep = FreshName("keep");
    QString old = FreshName("old");
    QString next = FreshName("new");
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines({"WAIT NETWORK 31", "EXIT"}, keep, false));
    ASSERT_TRUE(screen->StartFromLines({"WAIT NETWORK 32", "EXIT"}, old, false));
    ASSERT_GE(WaitForLine("Script wait network(32): " + old, from), 0);
    ASSERT_GE(WaitForLine("Script wait network(31): " + keep, from), 0);
    ASSERT_TRUE(screen->StartFromLines({"VAR N", "INC N"}, next, false));
    ASSERT_GE(WaitForLine("Script finished: " + next, from), 0);
    EXPECT_TRUE(Absent("Script finished: " + old, from));
    EXPECT_EQ(system->ScriptName(), keep);
    EXPECT_EQ(system->StatementCount(), 2);
    screen->PostEvent(scriptevent::Network, 32);  // the old wait went with its script
    Sync(screen);
    EXPECT_TRUE(Absent("Script continue(NETWORK=32): " + old, from));
    system->PostEvent(scriptevent::Network, 31);
    ASSERT_GE(WaitForLine("Script exit: " + keep, from), 0);
}

// Replacing a script that always has a step queued must not leave two chains
// of steps running the new script: its WAIT would then be passed by.
TEST_F(EngineTest, ReplacingABusyScriptRunsOneChainOfSteps) {
    QString busy = FreshName("busy");
    QString next = FreshName("next");
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines({":A", "JUMP A"}, busy, false));
    ASSERT_GE(WaitForLine("Script logical jump(A): " + busy, from), 0);
    ASSERT_TRUE(
        system->StartFromLines({"VAR N", "INC N", "WAIT NETWORK 3", "INC N", "EXIT"}, next, false));
    ASSERT_GE(WaitForLine("Script wait network(3): " + next, from), 0);
    Pump(50);
    EXPECT_TRUE(Absent("Script increment(N=2): " + next, from));
    EXPECT_EQ(system->StatementCount(), 4);
    system->PostEvent(scriptevent::Network, 3);
    ASSERT_GE(WaitForLine("Script exit: " + next, from), 0);
    EXPECT_EQ(log->Count("Script increment(N=2): " + next), 1);
}

TEST_F(EngineTest, MainWindowHearsStartsAndStops) {
    QString name = FreshName("notice");
    // Notices of earlier tests may still be on their way.
    Sync(system);
    Sync(screen);
    int startedSystem = window->CountNotices(kStarted, 0);
    int stoppedSystem = window->CountNotices(kStopped, 0);
    int startedScreen = window->CountNotices(kStarted, 1);
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines({"VAR N", "INC N"}, name, false));
    ASSERT_GE(WaitForLine("Script finished: " + name, from), 0);
    ASSERT_TRUE(WaitUntil([&] { return window->CountNotices(kStopped, 0) > stoppedSystem; }));
    EXPECT_EQ(window->CountNotices(kStarted, 0), startedSystem + 1);
    EXPECT_EQ(window->CountNotices(kStarted, 1), startedScreen);
    // The name is published before the notice, and stays while statements are loaded.
    ASSERT_TRUE(system->StartFromLines({"WAIT NETWORK 44", "EXIT"}, name, false));
    ASSERT_TRUE(WaitUntil([&] { return window->CountNotices(kStarted, 0) == startedSystem + 2; }));
    EXPECT_EQ(system->ScriptName(), name);
    EXPECT_EQ(system->StatementCount(), 2);
    ASSERT_TRUE(system->StopScript());
    ASSERT_TRUE(WaitUntil([&] { return window->CountNotices(kStopped, 0) == stoppedSystem + 2; }));
    EXPECT_EQ(system->StatementCount(), 0);
}

// Errors of editor runs also open a message window; other runs only log.
TEST_F(EngineTest, PopupOnlyForPopupScripts) {
    int popupsBefore = window->popups.size();
    QString quiet = FreshName("quiet");
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines({"JUMP nowhere"}, quiet, false));
    ASSERT_GE(WaitForLine("Script finished: " + quiet, from), 0);
    Sync(system);
    Pump(20);
    EXPECT_EQ(window->popups.size(), popupsBefore);

    ASSERT_TRUE(
        system->StartFromLines({"# editor", "VAR", "JUMP nowhere"}, "*ScriptEditor*", true));
    ASSERT_TRUE(WaitUntil([&] { return window->popups.size() >= popupsBefore + 2; }));
    const Popup& load = window->popups[popupsBefore];
    EXPECT_EQ(load.level, QtCriticalMsg);
    EXPECT_EQ(load.title, "Script Error Detected");
    EXPECT_EQ(load.text, "Script Error on Line 2\n\nMissing variable name");
    EXPECT_EQ(window->popups[popupsBefore + 1].text,
              "Script Error on Line 3\n\nInvalid jump label (NOWHERE)");
    int warn = log->IndexOf(
        "SCRIPT ERROR=Invalid jump label (NOWHERE) SCRIPT=*ScriptEditor* LINE=3 TEXT=JUMP nowhere",
        from);
    ASSERT_GE(warn, 0);
    EXPECT_EQ(log->entries[warn].level, QtWarningMsg);
}

TEST_F(EngineTest, ScriptsFromFiles) {
    QTemporaryDir dir;
    auto write = [&](const QString& file, const QByteArray& text) {
        QFile f(dir.filePath(file));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return dir.filePath(file);
    };
    QString good = FreshName("file");
    int from = log->entries.size();
    // A second POOL of the same name is logged like the first; the first stays.
    ASSERT_TRUE(system->StartFromFile(write("GOOD.TXT",
                                            "# first\r\nVAR N 1\r\n:Top\r\nPOOL P 1 3\r\n\r\n"
                                            "POOL p 5 9\r\nINC n\r\nFETCH P N\r\n"
                                            "WAIT NETWORK 5\r\nEXIT\r\n"),
                                      good, false));
    ASSERT_GE(WaitForLine("Script wait network(5): " + good, from), 0);
    const QString script = "SCRIPT:" + good;
    EXPECT_TRUE(InOrder(
        {script + " LINE:2 VAR:N INIT:1", script + " LINE:3 LABEL:TOP",
         script + " LINE:4 POOL:P MIN:1 MAX:3", script + " LINE:6 POOL:P MIN:5 MAX:9",
         "Script starting: " + good, script + " LINE:7 (INC n)", "Script increment(N=2): " + good,
         script + " LINE:8 (FETCH P N)", "Script fetch(P=1): " + good},
        from));
    for (const QString& line :
         {script + " LINE:3 LABEL:TOP", script + " LINE:6 POOL:P MIN:5 MAX:9"}) {
        const int at = log->IndexOf(line, from);
        ASSERT_GE(at, 0) << line.toStdString();
        EXPECT_EQ(log->entries[at].level, QtDebugMsg) << line.toStdString();
    }
    int stopped = window->CountNotices(kStopped, 0);

    // A file without statements: the running script is gone, nothing runs.
    QString empty = FreshName("empty");
    ASSERT_TRUE(
        system->StartFromFile(write("EMPTY.TXT", "# only\n:LABEL\nVAR X 3\n"), empty, false));
    int at = WaitForLine("Script empty: " + empty, from);
    ASSERT_GE(at, 0);
    EXPECT_EQ(log->entries[at].level, QtWarningMsg);
    EXPECT_TRUE(WaitUntil([&] { return window->CountNotices(kStopped, 0) > stopped; }));
    EXPECT_EQ(system->StatementCount(), 0);
    system->PostEvent(scriptevent::Network, 5);

    QString missing = FreshName("missing");
    ASSERT_TRUE(system->StartFromFile(dir.filePath("NOPE.TXT"), missing, false));
    at = WaitForLine("Unable to read script: " + missing, from);
    ASSERT_GE(at, 0);
    EXPECT_EQ(log->entries[at].level, QtCriticalMsg);

    QString big = FreshName("big");
    ASSERT_TRUE(system->StartFromFile(
        write("BIG.TXT", QByteArray(scriptload::kMaxScriptBytes + 10, 'x')), big, false));
    at = WaitForLine("Script too large: " + big, from);
    ASSERT_GE(at, 0);
    EXPECT_EQ(log->entries[at].level, QtCriticalMsg);
    Sync(system);
    EXPECT_TRUE(Absent("Script continue(NETWORK=5): " + good, from));
    EXPECT_TRUE(Absent("Script starting: " + big, from));
}

// SLEEP -1 asks for an infinite pulse: the script stays loaded and never resumes.
TEST_F(EngineTest, SleepMinusOneNeverResumes) {
    QString name = FreshName("forever");
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines({"SLEEP -1", "VAR N", "INC N"}, name, false));
    ASSERT_GE(WaitForLine("Script sleep: -1", from), 0);
    system->PostEvent(scriptevent::Network, 1);
    Pump(100);
    EXPECT_EQ(system->ScriptName(), name);
    EXPECT_EQ(system->StatementCount(), 2);
    EXPECT_EQ(system->PulseInterval(), kInfinite);
    Sync(system);
    EXPECT_TRUE(Absent("Script increment(N=1): " + name, from));
}

// A pending sleep is cancelled by a stop: the pulse goes back to INFINITE.
TEST_F(EngineTest, StopCancelsASleep) {
    QString name = FreshName("nap");
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines({"SLEEP 60000", "VAR N", "INC N"}, name, false));
    int asleep = WaitForLine("System thread pulse(60000): Script", from);
    ASSERT_GE(asleep, 0);
    ASSERT_TRUE(system->StopScript());
    ASSERT_GE(WaitForLine("System thread pulse(INFINITE): Script", asleep), 0);
    EXPECT_EQ(system->PulseInterval(), kInfinite);
    EXPECT_EQ(system->StatementCount(), 0);
}

// Starters on many threads at once: every load sees one starter's complete
// request (name and lines belong together), and the last start is left running.
TEST_F(EngineTest, HandOverFromManyThreads) {
    int from = log->entries.size();
    std::vector<std::thread> starters;
    std::atomic<int> refused{0};
    for (int t = 0; t < 4; ++t) {
        starters.emplace_back([t, &refused] {
            for (int i = 0; i < 50; ++i) {
                QString name = QStringLiteral("hand-%1-%2").arg(t).arg(i);
                QString var = QStringLiteral("VAR V%1X%2 %2").arg(t).arg(i);
                if (!system->StartFromLines({var, "WAIT NETWORK 77", "EXIT"}, name, false))
                    ++refused;
            }
        });
    }
    for (auto& s : starters) s.join();
    EXPECT_EQ(refused.load(), 0);
    QString last = FreshName("last");
    ASSERT_TRUE(system->StartFromLines({"VAR N", "WAIT NETWORK 77", "EXIT"}, last, false));
    ASSERT_GE(WaitForLine("Script wait network(77): " + last, from), 0);
    // The loader's declaration line names the script and the variable made from it.
    QRegularExpression re("^SCRIPT:hand-(\\d+)-(\\d+) LINE:1 VAR:V(\\d+)X(\\d+) INIT:(\\d+)$");
    int loads = 0;
    for (const QString& t : log->Texts().mid(from)) {
        auto m = re.match(t);
        if (!m.hasMatch())
            continue;
        ++loads;
        EXPECT_EQ(m.captured(1), m.captured(3));
        EXPECT_EQ(m.captured(2), m.captured(4));
        EXPECT_EQ(m.captured(2), m.captured(5));
    }
    // Every request was either loaded or, beyond the pending limit, dropped with a warning.
    int dropped = 0;
    for (const QString& t : log->Texts().mid(from))
        dropped += t.startsWith("Script start replaced before it ran: hand-") ? 1 : 0;
    // An engine that got no processor time until every starter was done
    // still holds the newest requests up to the pending limit; the last
    // start then replaces the oldest of them.
    EXPECT_GE(loads, static_cast<int>(ScriptThread::kMaxPendingStarts) - 1);
    EXPECT_EQ(loads + dropped, 200);
    system->PostEvent(scriptevent::Network, 77);
    ASSERT_GE(WaitForLine("Script exit: " + last, from), 0);
}

// A loop without SLEEP gives way between statements: a stop posted while it
// runs takes effect before the loop's next step, with and without a log
// window (logging each statement must not hold the stop back). At most one
// step can be queued ahead of the stop and one be running when it is
// posted; the step the loop queues behind the stop is dropped, so nothing of
// the old script runs or finishes afterwards.
TEST_F(EngineTest, TightLoopStaysResponsive) {
    for (bool logging : {false, true}) {
        SCOPED_TRACE(logging ? "with log window" : "without log window");
        QString name = FreshName("loop");
        int from = log->entries.size();
        int stopped = window->CountNotices(kStopped, 0);
        // Whatever happens below, later tests log to the recorder again.
        struct LogBack {
            ~LogBack() { logcore::SetLogWindow(log); }
        } logBack;
        if (!logging)
            logcore::SetLogWindow(nullptr);
        uint64_t before = system->StatementsRun();
        ASSERT_TRUE(system->StartFromLines({":A", "JUMP A"}, name, false));
        ASSERT_TRUE(WaitUntil([&] { return system->StatementsRun() > before + 1000; }));
        ASSERT_TRUE(system->StopScript());
        uint64_t atStop = system->StatementsRun();
        // The engine publishes the stop itself; the notice may queue behind log lines.
        ASSERT_TRUE(WaitUntil([&] { return system->StatementCount() == 0; }, 20000));
        ASSERT_TRUE(WaitUntil([&] { return window->CountNotices(kStopped, 0) > stopped; }, 20000));
        logcore::SetLogWindow(log);
        uint64_t afterStop = system->StatementsRun();
        EXPECT_LE(afterStop - atStop, 2u);
        Sync(system);  // one statement: EXIT
        EXPECT_EQ(system->StatementsRun() - afterStop, 1u) << "the loop went on after the stop";
        EXPECT_TRUE(Absent("Script finished: " + name, from));
    }
}

// Every message the engine receives while a SLEEP is pending restarts the
// wait for the full time: a stream of unrelated events keeps the script
// asleep for as long as it lasts, and it wakes one sleep after the last.
// The pulse diagnostic posted at the end of the stream tells whether it
// was still asleep then. This holds only while the events come less than a
// sleep apart, which the poster measures.
TEST_F(EngineTest, MessagesRestartTheWaitOfASleep) {
    constexpr qint64 kSleepMs = 1000;
    QString name = FreshName("doze");
    int from = log->entries.size();
    std::atomic<bool> streaming{true};
    qint64 longestGap = 0;  // the poster's, read after it has been joined
    std::thread poster([&] {
        QElapsedTimer t;
        t.start();
        qint64 last = 0;
        while (streaming.load()) {
            system->PostEvent(scriptevent::Network, 4242);
            longestGap = std::max(longestGap, t.elapsed() - last);
            last = t.elapsed();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        system->Post(msg::User);  // logs the pulse interval the engine has now
        longestGap = std::max(longestGap, t.elapsed() - last);
    });
    // Nothing may return before the poster has been joined.
    bool started = system->StartFromLines({"SLEEP 1000", "VAR N", "INC N"}, name, false);
    const QString asleep = QStringLiteral("System thread pulse(1000): Script");
    int slept = started ? WaitForLine(asleep, from) : -1;
    Pump(static_cast<int>(2 * kSleepMs));
    streaming = false;
    poster.join();
    ASSERT_TRUE(started);
    ASSERT_GE(slept, 0);
    ASSERT_GE(WaitForLine("Script increment(N=1): " + name, from), 0);
    if (longestGap >= kSleepMs)
        GTEST_SKIP() << "the poster was held up for " << longestGap << " ms";
    EXPECT_TRUE(InOrder({"Script sleep: 1000", asleep, asleep,
                         "System thread pulse(INFINITE): Script", "Script increment(N=1): " + name},
                        from));
}

// Ending the thread while a loop without SLEEP runs: the chain of steps stops
// feeding the queue, so the quit takes effect and the thread ends in time.
TEST_F(EngineTest, ThreadEndsDuringATightLoop) {
    auto* engine = new ScriptThread("Loop Script", 5);
    ASSERT_TRUE(engine->Start());
    ASSERT_TRUE(
        engine->StartFromLines({":A", "VAR N", "INC N", "JUMP A"}, FreshName("spin"), false));
    ASSERT_TRUE(WaitUntil([&] { return engine->StatementsRun() > 1000; }));
    EXPECT_TRUE(engine->Stop(5000));
    EXPECT_FALSE(engine->IsAbandoned());
    EXPECT_FALSE(engine->StopScript());  // the queue is closed
    SystemThread::Dispose(engine);
}
