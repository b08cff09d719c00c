#pragma once
// The program's way in and out: the ordered start of the process-wide state
// and the workers, and their reverse-order stop with bounded waits.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "app/Globals.h"

class MainWindow;
class LogWindow;
class NetworkThread;
class ScriptThread;

struct Switches {
    bool windows = false;
    bool kiosk = false;
    bool clean = false;
};

// Each switch is a whole argument, compared case-insensitively.
Switches ParseSwitches(const QStringList& arguments);

// Main thread, before any window is built (the log window takes its colours
// from the clean flag): sets the kiosk and clean flags, picks the "Windows"
// or "Fusion" style and, unless -clean, applies the style sheet read from
// `styleSheetPath`. A sheet that is missing, unreadable or empty leaves the
// style's own look.
void ApplySwitches(const Switches& switches,
                   const QString& styleSheetPath = QStringLiteral(":/style/Quilvane.qss"));

// The "background-color" of the style sheet's "QDialog" rule; invalid when absent.
QColor DialogBackgroundFromStyleSheet(const QString& styleSheet);

QList<MonitorInfo> EnumerateMonitors();
void LogMonitors(const QList<MonitorInfo>& monitors);

// Main thread: makes the worker the program's network thread (or system
// engine) and then starts it. The thread is published first because it works
// from its first moment: a command it receives at once is answered through
// app::networkThread, and a "script" command starts on app::scriptThread.
bool StartNetworkThread(NetworkThread* thread);
bool StartSystemEngine(ScriptThread* thread);
// Main thread: starts the joystick thread and keeps it in app::joystickThread;
// false (and nothing kept) when it could not start, which is logged.
bool StartJoystickThread();
// Main thread: starts the web server on `port` (a port it cannot bind is
// logged and the program goes on without it); StopWebServer stops it within
// its limit. Stop only after the main thread has stopped answering the
// workers' queries (guicall::Close()).
void StartWebServer(int port);
void StopWebServer();

// A worker (a system thread or the joystick thread) was abandoned by its
// stop: it may still be running, so shutdown frees nothing it might touch.
bool AnyWorkerAbandoned();

bool StartApplication(MainWindow* mainWindow, LogWindow* logWindow, bool kiosk, bool clean);
void StopApplication();

// Last-resort critical popup through the separate message-box program.
void SystemMessage(uintptr_t wParam, intptr_t lParam, const QString& text);
QStringList SystemMessageArguments(uintptr_t wParam, intptr_t lParam, const QString& text);
