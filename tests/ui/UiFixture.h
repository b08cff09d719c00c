#pragma once
// A real console on the offscreen platform: a log window, a main window, a
// private configuration file and media folders made by the test, and the
// log lines captured in-process.

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/LogWindow.h"
#include "support/LogCapture.h"
#include "tests/inputs/UdpClient.h"
#include "ui/MainWindow.h"

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os);

// Pumps the event loop until `condition` holds or `limitMs` passed.
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 5000);

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the log and main windows (called by SetUp unless a test wants
    // to change the configuration first: set `deferWindows` in the constructor).
    void MakeWindows();
    // Posts the stations-ready code and waits until the interface is complete.
    void Complete();
    // Posts a code through the free function and lets it arrive.
    void Post(uint code, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Waits until the timer has ticked `ticks` more times.
    bool WaitTicks(int ticks, int limitMs = 5000);

    QString Dir(const QString& name) const { return dir.path() + "/" + name; }
    QString IniPath() const { return dir.path() + "/Quilvane.ini"; }

    QTemporaryDir dir;
    // The log window's broadcast comes here, never onto the network (a
    // test may switch LogBroadcast on).
    UdpClient logReceiver;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<LogWindow> logWindow;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<LogCapture> log;
    int quitCount = 0;
    bool deferWindows = false;
};
