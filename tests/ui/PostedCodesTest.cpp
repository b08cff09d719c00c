// The codes other threads post to the console, each with its effect.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include "UiFixture.h"
#include "app/Globals.h"
#include "inputs/TriggerTable.h"
#include "platform/MainHub.h"
#include "platform/MessageBox.h"
#include "platform/ShutdownFlag.h"
#include "ui/Tabs.h"
#include "ui/UpdateAgent.h"

namespace {
// Finds an action among the widget's children by object name; the result is null when there is
// none.
QAction* Action(QWidget* w, const char* name) {
    return w->findChild<QAction*>(name);
}
}  // namespace

TEST_F(UiTest, StationsReadyCompletesTheInterfaceOnceAndTheFirstTickShowsIt) {
    // Before the stations-ready notice the window is not completed.
    EXPECT_FALSE(window->Completed());
    Complete();
    EXPECT_EQ(window->windowTitle(), "Quilvane");
    EXPECT_EQ(logWindow->windowTitle(), "Quilvane Log Window");
    // Waiting for the first message gives monitoring time to start; the counts then show each
    // folder is logged exactly once.
    EXPECT_TRUE(log->WaitFor("Monitoring Image Path: " + Dir("Image")));
    EXPECT_EQ(log->Count("Monitoring Script Path: " + Dir("Script")), 1);
    EXPECT_EQ(log->Count("Monitoring Video Path: " + Dir("Video")), 1);
    // The console becomes visible only on the first tick, not when it is completed.
    ASSERT_TRUE(WaitTicks(1));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(log->WaitFor("Checking clock events "));
    // A second notice changes nothing.
    Post(code::StationsReady);
    EXPECT_TRUE(log->WaitFor("The stations-ready notice arrived twice"));
    // A count still at 1 shows the second notice did not restart monitoring.
    EXPECT_EQ(log->Count("Monitoring Script Path"), 1);
}

TEST_F(UiTest, TheTimerTicksEvery100MsTwiceThenEvery250Ms) {
    // Before completion the timer uses kFirstInterval; the first tick sets 100 ms and the second
    // 250 ms.
    EXPECT_EQ(window->TimerInterval(), MainWindow::kFirstInterval);
    Complete();
    ASSERT_TRUE(WaitTicks(1));
    EXPECT_EQ(window->TimerInterval(), 100);
    ASSERT_TRUE(WaitTicks(1));
    EXPECT_EQ(window->TimerInterval(), 250);
}

// One row of the parameterised console test: the visibility before the code, the posted code, and
// the visibility expected afterwards.
struct ConsoleCase {
    const char* name;
    bool visibleBefore;
    uint code;
    bool visibleAfter;
};

// gtest prints the parameter with this overload, so a failing row is named by `name` rather than
// dumped as raw bytes.
void PrintTo(const ConsoleCase& c, std::ostream* os) {
    *os << c.name;
}

class ConsoleCodes : public UiTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleCodes, ShowHideAndToggleTheConsole) {
    const ConsoleCase& c = GetParam();
    // The window starts hidden unless the row says it is shown.
    if (c.visibleBefore)
        window->show();
    Post(c.code);
    // The check right after Post relies on the code having been handled by the time Post returns.
    EXPECT_EQ(window->isVisible(), c.visibleAfter) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ConsoleCodes,
    ::testing::Values(ConsoleCase{"show from hidden", false, code::ShowConsole, true},
                      ConsoleCase{"show when shown", true, code::ShowConsole, true},
                      ConsoleCase{"hide when shown", true, code::HideConsole, false},
                      ConsoleCase{"hide when hidden", false, code::HideConsole, false},
                      ConsoleCase{"toggle hidden", false, code::ToggleConsole, true},
                      ConsoleCase{"toggle shown", true, code::ToggleConsole, false},
                      ConsoleCase{"home from hidden", false, code::HomeConsole, true}));

TEST_F(UiTest, HomeMovesTheConsoleTo10And10AndTheLogWindowTo40And40) {
    window->move(300, 200);
    logWindow->move(500, 400);
    const QSize size = window->size();
    Post(code::HomeConsole);
    EXPECT_EQ(window->pos(), QPoint(10, 10));
    EXPECT_EQ(logWindow->pos(), QPoint(40, 40));
    // Home moves both windows but keeps the console's size.
    EXPECT_EQ(window->size(), size);
}

TEST_F(UiTest, ShowAndHideTakeTheLogWindowAlongOnlyWhenItsActionIsChecked) {
    QAction* toggle = Action(window.get(), "actionLogToggle");
    ASSERT_NE(toggle, nullptr);
    Post(code::ShowConsole);
    // ShowConsole does not show the log window while its action is unchecked.
    EXPECT_FALSE(logWindow->isVisible());
    toggle->trigger();  // shows the log window and records it at once
    EXPECT_TRUE(logWindow->isVisible());
    EXPECT_TRUE(settings->value("LogWindow/LogVisible").toBool());
    // With the action checked, hiding and showing the console take the log window along.
    Post(code::HideConsole);
    EXPECT_FALSE(logWindow->isVisible());
    Post(code::ShowConsole);
    EXPECT_TRUE(logWindow->isVisible());
}

TEST_F(UiTest, LogClosedUnchecksTheLogToggle) {
    QAction* toggle = Action(window.get(), "actionLogToggle");
    toggle->trigger();
    ASSERT_TRUE(toggle->isChecked());
    logWindow->close();  // the log window posts its own notice
    // Closing posts a notice that is handled later, hence the wait for the action to uncheck.
    ASSERT_TRUE(WaitUntil([&] { return !toggle->isChecked(); }));
}

TEST_F(UiTest, TriggerAndScriptNoticesAreLogged) {
    QStringList started;
    window->Triggers()->SetStarter([&](const QString& name) { started << name; });
    // The local trigger named Show fires for a network event with id 42.
    ASSERT_TRUE(window->Triggers()->AppendLocal({"Show", QTime(), triggers::kNetwork, 42, {}}));
    Post(code::Trigger, 3, 42);  // no trigger source has event kind 3: ignored
    Post(code::Trigger, triggers::kNetwork, 42);
    EXPECT_TRUE(log->WaitFor("NETWORK TRIGGER 42 RECEIVED (Show)"));
    // Only the kNetwork post started Show, and only once.
    EXPECT_EQ(started, QStringList({"Show"}));
    Post(code::ScriptStarted, 2);
    Post(code::ScriptStopped, 2);
    EXPECT_TRUE(log->WaitFor("Script engine 2 started"));
    EXPECT_TRUE(log->WaitFor("Script engine 2 stopped"));
    // None of these notices starts the program closing.
    EXPECT_FALSE(window->Closing());
}

TEST_F(UiTest, UpdateStopStopsAStartedAgentOnly) {
    Post(code::UpdateStop);
    // Pump leaves time for a late message, so a count of 0 shows an unstarted agent logs nothing
    // on UpdateStop.
    log->Pump(20);
    EXPECT_EQ(log->Count("software update agent is stopping"), 0);
    window->Updates()->SetFeedUrl(QString(""));
    window->findChild<QAction*>("actionUpdate")->trigger();
    // No feed: the check ends at once and the agent is dismissed.
    EXPECT_TRUE(log->WaitFor("The WinSparkle software update agent is stopping"));
    // After the empty-feed check the agent is no longer started.
    EXPECT_FALSE(window->Updates()->Started());
}

TEST_F(UiTest, ForcedExitSavesTheWindowStateAndEndsTheLoopOnce) {
    Complete();
    // A tab other than the first is selected, so the saved ActiveTab of 3 shows the value came
    // from the window.
    window->findChild<QTabWidget*>("TabWidget")->setCurrentIndex(3);
    EXPECT_FALSE(app::ShuttingDown());
    Post(code::ForcedExit);
    EXPECT_TRUE(window->Closing());
    EXPECT_TRUE(app::ShuttingDown());
    // The loop has been ended exactly once.
    EXPECT_EQ(quitCount, 1);
    QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("MainWindow/ActiveTab").toInt(), 3);
    EXPECT_EQ(ini.value("MainWindow/Window.W").toInt(), window->width());
    EXPECT_EQ(ini.value("MainWindow/Window.H").toInt(), window->height());
    EXPECT_FALSE(ini.value("MainWindow/Font").toString().isEmpty());
    EXPECT_TRUE(ini.contains("LogWindow/LogVisible"));
    EXPECT_EQ(ini.value("LogWindow/Window.W").toInt(), logWindow->width());
    // A second forced exit and a later Exit action both leave quitCount at 1.
    Post(code::ForcedExit);
    window->findChild<QAction*>("actionExit")->trigger();
    EXPECT_EQ(quitCount, 1);
}

// Exit with unsaved script changes asks first; the default answer (No, taken
// here without an operator) keeps the program running with nothing saved. A
// forced exit does not ask.
TEST_F(UiTest, ExitWithUnsavedScriptChangesAsksAndNoKeepsRunning) {
    Complete();
    auto* editor = dynamic_cast<tabScriptEditor*>(window->findChild<QWidget*>("tabScriptEditor"));
    ASSERT_NE(editor, nullptr);
    // NoteChange marks the editor as changed, which makes Exit ask first.
    editor->NoteChange();
    window->findChild<QAction*>("actionExit")->trigger();
    EXPECT_EQ(LastMessageBoxTitle(), "Script Editor Changed");
    EXPECT_EQ(LastMessageBoxText(),
              "The script in the editor has been changed and not saved.\n\nAre you sure you "
              "want to close the application?");
    EXPECT_EQ(quitCount, 0);
    EXPECT_FALSE(window->Closing());
    EXPECT_FALSE(app::ShuttingDown());
    // No window width was written, so nothing was saved on the refused exit.
    EXPECT_FALSE(QSettings(IniPath(), QSettings::IniFormat).contains("MainWindow/Window.W"));

    // A forced exit ends the program despite the pending changes and saves the window state.
    Post(code::ForcedExit);
    EXPECT_EQ(quitCount, 1);
    EXPECT_TRUE(QSettings(IniPath(), QSettings::IniFormat).contains("MainWindow/Window.W"));
}

TEST_F(UiTest, ExitWithoutScriptChangesDoesNotAsk) {
    Complete();
    auto* editor = dynamic_cast<tabScriptEditor*>(window->findChild<QWidget*>("tabScriptEditor"));
    editor->NoteChange();
    // ResetChanges clears the mark NoteChange set, so Exit proceeds without a question.
    editor->ResetChanges();
    // Had it asked, the default answer (No) would have kept it running.
    window->findChild<QAction*>("actionExit")->trigger();
    EXPECT_EQ(quitCount, 1);
    EXPECT_TRUE(app::ShuttingDown());
}

TEST_F(UiTest, AnUnknownCodeShowsTheCriticalPopupAndEndsTheProgram) {
    // The message-box program writes its box to standard error; a wrapper
    // keeps that in a file the test reads.
    const QString out = Dir("msgbox.txt");
    const QString wrapper = Dir("msgbox.sh");
    QFile script(wrapper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The wrapper runs the message-box program with the same arguments and sends its standard
    // error to `out`.
    script.write(QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" 2>'%2'\n")
                     .arg(QStringLiteral(QUILVANE_BUILD_DIR "/quilvane-msgbox"), out)
                     .toUtf8());
    script.close();
    // The owner must be able to execute the wrapper for it to be launched.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    app::msgboxPath = wrapper;
    // 0x8123 is a code the console does not handle; 7 and 9 appear in the popup as wParam and
    // lParam, padded to eight hex digits.
    Post(0x8123, 7, 9);
    EXPECT_TRUE(window->Closing());
    EXPECT_EQ(quitCount, 1);
    // The popup runs as a separate process, so the file is polled with a longer wait of 10000.
    ASSERT_TRUE(WaitUntil([&] { return QFile(out).size() > 0; }, 10000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(),
              "MESSAGE BOX [Quilvane Critical Exception]: The application has detected an "
              "unrecoverable system error!\n\nwParam = 0x00000007\nlParam = 0x00000009");
    // The window state is saved on this exit as well.
    EXPECT_TRUE(QSettings(IniPath(), QSettings::IniFormat).contains("MainWindow/Window.W"));
}

TEST_F(UiTest, ClosingOnlyHidesOrShowsTheConsoleUntilExit) {
    // The probe reports a tray, so closing hides the console instead of minimising it.
    window->SetTrayProbe([] { return true; });  // the tray icon brings it back
    Complete();
    QAction* toggle = Action(window.get(), "actionLogToggle");
    toggle->trigger();
    window->show();
    // close returns false: until Exit, closing only hides the console and its log window.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(logWindow->isVisible());
    EXPECT_FALSE(window->close());  // a hidden console is shown again
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(logWindow->isVisible());
    EXPECT_EQ(quitCount, 0);
    window->findChild<QAction*>("actionExit")->trigger();
    EXPECT_EQ(quitCount, 1);
    // Once the program is closing, close succeeds.
    EXPECT_TRUE(window->close());  // once closing, the window may close
}

// Without a system tray nothing would bring a hidden console back (on
// Wayland no hot key either): closing minimises it instead, with its log
// window, and the console comes back as it was.
TEST_F(UiTest, WithoutATrayClosingMinimisesTheConsole) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // the offscreen desktop has none
    Complete();
    Action(window.get(), "actionLogToggle")->trigger();
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // Without a tray, closing keeps both windows visible but minimised.
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(logWindow->isVisible());
    EXPECT_TRUE(logWindow->isMinimized());
    EXPECT_EQ(quitCount, 0);
    // ShowConsole restores both windows from the minimised state.
    Post(code::ShowConsole);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(logWindow->isVisible());
    EXPECT_FALSE(logWindow->isMinimized());
}

TEST_F(UiTest, TrayMenuShowsOnlyTheEntriesThatApply) {
    Complete();
    QMenu* tray = window->TrayMenu();
    ASSERT_NE(tray, nullptr);
    QStringList texts;
    // Separators are recorded as "-", so the list shows where the menu is divided.
    for (QAction* a : tray->actions()) texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts,
              QStringList({"Hide &Quilvane Console", "Show &Quilvane Console", "Hide &Log Window",
                           "Show &Log Window", "-", "&About...", "E&xit"}));
    auto visible = [&](int i) { return tray->actions()[i]->isVisible(); };
    window->hide();
    // handle_TrayMenu sets each entry's visibility from the current state; with both windows
    // hidden, only the two Show entries apply.
    window->handle_TrayMenu();
    EXPECT_FALSE(visible(0));
    EXPECT_TRUE(visible(1));
    EXPECT_FALSE(visible(2));
    EXPECT_TRUE(visible(3));
    tray->actions()[1]->trigger();  // "Show &Quilvane Console"
    tray->actions()[3]->trigger();  // "Show &Log Window"
    // After both Show entries have run, only the two Hide entries apply.
    window->handle_TrayMenu();
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(1));
    EXPECT_TRUE(visible(2));
    EXPECT_FALSE(visible(3));
}

TEST_F(UiTest, MidiClockShowsTimecodeAndResetsAfterFourTicksWithoutIt) {
    Complete();
    // Two ticks first, so the timer has settled at 250 ms before the clock is checked.
    ASSERT_TRUE(WaitTicks(2));
    window->handle_ClockMessage(QTime(1, 2, 3, 4));
    // The millisecond field 4 appears as two digits, .04.
    EXPECT_EQ(window->MidiClockText(), "01:02:03.04");
    const int arrival = window->Ticks();
    // Three ticks after arrival the timecode is still shown; the fourth resets it to zero.
    ASSERT_TRUE(WaitUntil([&] { return window->Ticks() >= arrival + 3; }));
    EXPECT_EQ(window->MidiClockText(), "01:02:03.04");
    ASSERT_TRUE(WaitUntil([&] { return window->Ticks() >= arrival + 4; }));
    EXPECT_EQ(window->MidiClockText(), "00:00:00.00");
    // A timecode outside the day is not shown.
    window->handle_ClockMessage(QTime());
    EXPECT_EQ(window->MidiClockText(), "00:00:00.00");
}
