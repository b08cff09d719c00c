/*
 * Provides the base console fixture and the shared polling helper. SetUp builds a private
 * temporary configuration: media folders, an empty mount table, an INI file published through the
 * app globals, and folder settings pointing into the temporary directory. It then builds the log
 * and main windows unless a test defers them. WaitUntil pumps the Qt event loop, and Post,
 * Complete and WaitTicks use it to drive the main window. TearDown stops leftover stations before
 * destroying the window and clears the settings global before freeing the settings object.
 */
#include "UiFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/Log.h"
#include "platform/MainHub.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "ui/BlockingCall.h"

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

bool WaitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer t;
    t.start();
    // The condition is checked before any pumping, so one that already holds returns true at once.
    // Each round processes events for at most 10 ms and then sleeps 1 ms.
    while (!condition()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void UiTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // The three media folders are made before the configuration points at them.
    for (const char* f : {"Script", "Video", "Image"}) QDir().mkpath(Dir(f));
    QFile(Dir("mounts")).open(QIODevice::WriteOnly);  // an empty mount table
    settings = std::make_unique<QSettings>(IniPath(), QSettings::IniFormat);
    // The global only borrows the fixture's QSettings; TearDown clears it before the object is
    // freed.
    app::settings = settings.get();
    app::productName = "Quilvane";
    app::internalName = "Quilvane";
    app::productVersion = "1.0.0.0";
    app::msgboxPath = QStringLiteral(QUILVANE_BUILD_DIR "/quilvane-msgbox");
    app::applicationDir = dir.path();  // help files, never the build's own
    app::kioskMode = false;
    app::cleanMode = false;
    app::elevated = false;
    app::EditConfig([&](AppSettings& c) {
        c.scriptPath = Dir("Script");
        c.videoPath = Dir("Video");
        c.imagePath = Dir("Image");
        c.importPopup = true;
    });
    app::screenCount = 0;
    app::PublishStations({});
    guicall::Reopen();
    logcore::SetForwarding(true);
    logcore::SetDebug(true);
    // With `deferWindows` set, a test edits the configuration and then calls MakeWindows itself.
    if (!deferWindows)
        MakeWindows();
}

void UiTest::MakeWindows() {
    logWindow = std::make_unique<LogWindow>();
    // The broadcast socket is aimed at the fixture's own loopback receiver before the main window
    // exists.
    logcore::OpenBroadcastSocket("127.0.0.1", logReceiver.Port());
    log = std::make_unique<LogCapture>();
    window = std::make_unique<MainWindow>(logWindow.get());
    // Quit requests are only counted, so a test can check them while the process stays up.
    window->SetQuitAction([this] { ++quitCount; });
    window->SetMountTable(Dir("mounts"));
}

// Stations are stopped before the window goes, and whatever was still in the table is taken out of
// it.
void UiTest::TearDown() {
    // Screens a test created through the console (or left in the table).
    for (const StationRef& s : app::TakeAllStations())
        if (s)
            s->Stop(10000, msg::Close);
    app::screenCount = 0;
    window.reset();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    log.reset();
    logWindow.reset();
    logcore::SetBroadcast(false);
    // The global is cleared before the settings object is destroyed, so no code reads a freed
    // object between the two steps.
    app::settings = nullptr;
    settings.reset();
    app::kioskMode = false;
    logcore::SetDebug(true);
}

void UiTest::Complete() {
    Post(code::StationsReady);
    ASSERT_TRUE(WaitUntil([this] { return window->Completed(); }));
}

void UiTest::Post(uint c, uintptr_t wParam, intptr_t lParam) {
    PostMainWindow(c, wParam, lParam);
    // processEvents handles the posted code, and sendPostedEvents then delivers any events that
    // handling posted in turn.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

bool UiTest::WaitTicks(int ticks, int limitMs) {
    // The target is counted from the current tick, e.g. at tick 7 a wait for 2 ends once Ticks()
    // reaches 9.
    const int target = window->Ticks() + ticks;
    return WaitUntil([&] { return window->Ticks() >= target; }, limitMs);
}
