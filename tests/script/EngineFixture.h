#pragma once
// One system engine ("Script", 0) and one screen engine ("Screen 1 Script",
// 1) per test program, observed through a recording log window and main
// window. Every script a test starts gets a fresh name so its log lines are
// told apart from earlier ones.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "ScriptTestSupport.h"
#include "script/ScriptThread.h"

class EngineTest : public ::testing::Test {
  public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

  protected:
    static LogRecorder* log;
    static MainWindowRecorder* window;
    static ScriptThread* system;
    static ScriptThread* screen;

    // A script name not used before in this run.
    static QString FreshName(const QString& stem);
    // Waits until `text` is logged at or after entry `from`; its index or -1.
    static int WaitForLine(const QString& text, int from = 0, int limitMs = 10000);
    // Replaces the engine's script by a one-line one and waits until it has
    // run: every line the engine logged and every notice it sent before,
    // and its own stop notice, are then in the recorders.
    static void Sync(ScriptThread* engine);
    // True when `lines` appear in this order at or after entry `from`.
    static ::testing::AssertionResult InOrder(const QStringList& lines, int from);
    // True when no entry at or after `from` equals `text`.
    static bool Absent(const QString& text, int from);
};
