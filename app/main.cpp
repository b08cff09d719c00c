// Program entry: brings the process up in order, runs the event loop, and
// takes everything down again in reverse order.

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <cstring>

#include "app/Globals.h"
#include "app/LogWindow.h"
#include "app/Startup.h"
#include "platform/FixedPitchFont.h"
#include "platform/Log.h"
#include "platform/ShutdownFlag.h"
#include "platform/ProcessSignals.h"
#include "ui/BlockingCall.h"
#include "ui/MainWindow.h"

namespace {
void ChooseHeadlessPlatform() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((platform && *platform) || (x11 && *x11) || (wayland && *wayland))
        return;
    const char* note = "No display found: starting headless (offscreen)\n";
    ssize_t n = ::write(STDERR_FILENO, note, std::strlen(note));
    (void)n;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
}  // namespace

int main(int argc, char** argv) {
    ChooseHeadlessPlatform();
    InstallTerminationSignals();
    qRegisterMetaType<QtMsgType>("QtMsgType");

    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    app::msgboxPath = QCoreApplication::applicationDirPath() + "/quilvane-msgbox";

    const Switches switches = ParseSwitches(QCoreApplication::arguments());
    // The flags hold before the log window picks its colours from them.
    ApplySwitches(switches);
    // Before any window draws fixed-pitch text.
    const bool fixedPitch = !InstallFixedPitchSubstitute().isEmpty();

    auto* logWindow = new LogWindow();
    auto* mainWindow = new MainWindow(logWindow);
    qInstallMessageHandler(&LogWindow::MessageHandler);
    if (!fixedPitch)
        SystemLog(QtWarningMsg, "No fixed-pitch font installed for %1", FixedPitchFamily());

    int exitCode = -1;
    if (StartApplication(mainWindow, logWindow, switches.kiosk, switches.clean)) {
        exitCode = application.exec();
        // The event loop may also end without the main window's Exit (the
        // session ending): the flag holds before any worker is stopped.
        app::BeginShutdown();
        // Workers waiting for an answer from the main thread get none from here on.
        guicall::Close();
        // Lines already on their way to the window are shown before it stops showing any.
        QCoreApplication::sendPostedEvents(logWindow);
        logcore::SetForwarding(false);
        logWindow->handle_LogBatch();
        StopApplication();
        // A worker may have queued a line just as forwarding ended.
        logWindow->handle_LogBatch();
    } else {
        logcore::SetForwarding(false);
        logWindow->handle_LogBatch();
    }
    SystemLog(QtInfoMsg, "%1 Version %2 is finished", app::productName, app::productVersion);

    if (AnyWorkerAbandoned()) {
        // A worker abandoned at shutdown may still be inside a hook and post
        // or log to the windows at any moment: leave before they (or any
        // global) are destroyed under it. Lines still waiting for the window
        // go to standard error first (forwarding is off, so the window only
        // writes them out).
        logWindow->handle_LogBatch();
        std::fflush(nullptr);
        ::_exit(exitCode & 0xFF);
    }
    qInstallMessageHandler(nullptr);
    delete mainWindow;
    delete logWindow;
    return exitCode;
}
