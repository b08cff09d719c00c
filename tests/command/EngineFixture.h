#pragma once
// Shared fixture of the engine tests: captures the log and the main-window
// posts, and restores the process-wide settings a test changes.

#include <gtest/gtest.h>

#include <QObject>
#include <QVector>

#include "app/Globals.h"
#include "app/Settings.h"
#include "command/TaskEngine.h"
#include "platform/MainHub.h"
#include "playback/StationTable.h"
#include "tests/command/LogLines.h"
#include "tests/command/QtPrinters.h"

// Stands in for the main window: records the codes posted to it.
class FakeMainWindow : public QObject {
    Q_OBJECT
  public:
    QVector<uint> codes;
  public slots:
    void handle_PostMessage(uint code, quintptr, qintptr) { codes << code; }
};

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedStations = app::Stations();
        savedConfig = *app::Config();
        mainhub::SetMainWindow(&mainWindow);
    }
    void TearDown() override {
        mainhub::SetMainWindow(nullptr);
        app::PublishStations(*savedStations);
        app::SetConfig(savedConfig);
    }
    // Runs a line as a script would (channel 0), returning the engine's result.
    bool Run(const QByteArray& line, const QByteArray& source = "myscript") {
        return engine.ExecuteCommand(0, source, 0, line);
    }
    // The reply lines logged for `source` since the last Clear().
    QStringList Replies(const QString& source = "myscript") {
        QStringList out;
        const QString prefix = "INFO: [" + source + "]: ";
        for (const QString& l : log.Lines())
            if (l.startsWith(prefix))
                out << l.mid(prefix.size());
        return out;
    }

    LogLines log;
    FakeMainWindow mainWindow;
    TaskEngine engine;
    std::shared_ptr<const StationList> savedStations;
    AppSettings savedConfig;
};
