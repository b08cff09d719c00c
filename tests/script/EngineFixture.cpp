/*
 * Sets up one log recorder, one main-window recorder and two started script engines once per test
 * program. It installs the recorders with logcore and mainhub, and points app::scriptThread at the
 * system engine. TearDownTestSuite undoes this in reverse order. The helpers search the recorder's
 * entries by index: WaitForLine polls until a text appears, InOrder walks forward through a list
 * of lines, and Absent checks that a text is missing. Sync runs a one-line EXIT script under a
 * fresh name, then waits for its exit line and for the engine's latest start or stop notice to be
 * a stop.
 */
#include "EngineFixture.h"

#include "app/Globals.h"
#include "platform/Log.h"
#include "platform/MainHub.h"

LogRecorder* EngineTest::log = nullptr;
MainWindowRecorder* EngineTest::window = nullptr;
ScriptThread* EngineTest::system = nullptr;
ScriptThread* EngineTest::screen = nullptr;

void EngineTest::SetUpTestSuite() {
    // Once system exists, later suites reuse the same engines and recorders.
    if (system)
        return;
    log = new LogRecorder;
    window = new MainWindowRecorder;
    logcore::SetLogWindow(log);
    mainhub::SetMainWindow(window);
    system = new ScriptThread("Script", 0);
    screen = new ScriptThread("Screen 1 Script", 1);
    ASSERT_TRUE(system->Start());
    ASSERT_TRUE(screen->Start());
    app::scriptThread = system;
}

void EngineTest::TearDownTestSuite() {
    if (!system)
        return;
    // The global is cleared before the engines are stopped, each within 5000 ms, and disposed.
    app::scriptThread = nullptr;
    system->Stop(5000);
    screen->Stop(5000);
    SystemThread::Dispose(system);
    SystemThread::Dispose(screen);
    system = screen = nullptr;
    Pump(20);
    // The recorders are detached from mainhub and logcore before they are deleted.
    mainhub::SetMainWindow(nullptr);
    logcore::SetLogWindow(nullptr);
    delete window;
    delete log;
    window = nullptr;
    log = nullptr;
}

QString EngineTest::FreshName(const QString& stem) {
    // The counter is shared by all stems, so FreshName("keep") then FreshName("old") gives
    // "keep-1" then "old-2".
    static int counter = 0;
    return QStringLiteral("%1-%2").arg(stem).arg(++counter);
}

int EngineTest::WaitForLine(const QString& text, int from, int limitMs) {
    int index = -1;
    WaitUntil(
        [&] {
            // index is updated on each poll and stays -1 if the time-out passes first.
            index = log->IndexOf(text, from);
            return index >= 0;
        },
        limitMs);
    return index;
}

void EngineTest::Sync(ScriptThread* engine) {
    QString name = FreshName("sync");
    // Only entries logged from here on count as this script's exit line.
    int from = log->entries.size();
    ASSERT_TRUE(engine->StartFromLines({"EXIT"}, name, false));
    ASSERT_GE(WaitForLine("Script exit: " + name, from), 0);
    // Log lines and notices reach this thread in the order the engine sent
    // them: with the line in, so is the notice of this script's start, and
    // every notice sent before it. The stop notice that follows it is the
    // EXIT's own.
    const quintptr number = static_cast<quintptr>(engine->EngineNumber());
    // The last matching notice decides: Started, Stopped, Started leaves stopped false until
    // another Stopped arrives.
    ASSERT_TRUE(WaitUntil([&] {
        bool stopped = false;
        for (const Notice& n : window->notices) {
            if (n.wParam == number && n.code == code::ScriptStarted)
                stopped = false;
            else if (n.wParam == number && n.code == code::ScriptStopped)
                stopped = true;
        }
        return stopped;
    }));
}

::testing::AssertionResult EngineTest::InOrder(const QStringList& lines, int from) {
    int at = from;
    for (const QString& line : lines) {
        int found = log->IndexOf(line, at);
        if (found < 0) {
            QStringList seen = log->Texts().mid(from);
            return ::testing::AssertionFailure()
                   << "missing in order: " << line.toStdString() << "\nlogged:\n"
                   << seen.join("\n").toStdString();
        }
        // The next search starts just after this match, so each line in the list needs its own
        // later entry.
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

bool EngineTest::Absent(const QString& text, int from) {
    return log->IndexOf(text, from) < 0;
}
