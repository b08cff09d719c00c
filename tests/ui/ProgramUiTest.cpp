// The real program, headless: it completes its console, watches its folders
// (reporting a missing one) and ends through the orderly exit on SIGTERM.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "support/Program.h"

// The video folder is a path inside a fresh temporary directory that never gets a NoVideo child.
// The program must therefore report it as invalid and still monitor the Script and Image folders
// under its home.
TEST(ProgramConsole, CompletesWatchesItsFoldersAndExitsInOrderOnTerminate) {
    QTemporaryDir elsewhere;
    const QString missingVideo = elsewhere.path() + "/NoVideo";
    ProgramInstance::Options options;
    options.application["VideoPath"] = missingVideo;
    ProgramInstance run(options);
    // Start waits up to 20000 ms for the clock-check line. On a timeout the output captured so far
    // is printed, so the reason can be seen.
    ASSERT_TRUE(run.Start("Checking clock events", 20000)) << run.Output().toStdString();
    const QString out = run.Output();
    EXPECT_TRUE(out.contains(" INFO: Monitoring Script Path: " + run.Home() + "/Script"));
    EXPECT_TRUE(out.contains(" WARN: Invalid Video Path: " + missingVideo)) << out.toStdString();
    EXPECT_TRUE(out.contains(" INFO: Monitoring Image Path: " + run.Home() + "/Image"));
    EXPECT_TRUE(out.contains("No system tray available"));
    // The folder watching has to be reported before the clock check starts, so the image-path line
    // must come earlier in the output.
    EXPECT_LT(out.indexOf("Monitoring Image Path"), out.indexOf("Checking clock events"));

    // The INI is read only after Terminate returns with exit code 0. The window sizes, the
    // visibility key and the font checked below are the values the orderly shutdown wrote.
    EXPECT_EQ(run.Terminate(), 0);
    QSettings ini(run.IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("MainWindow/Window.W").toInt(), 1024);
    EXPECT_EQ(ini.value("MainWindow/Window.H").toInt(), 687);
    EXPECT_EQ(ini.value("LogWindow/Window.W").toInt(), 800);
    EXPECT_EQ(ini.value("LogWindow/Window.H").toInt(), 800);
    EXPECT_TRUE(ini.contains("LogWindow/LogVisible"));
    EXPECT_TRUE(ini.contains("MainWindow/Font"));
    EXPECT_TRUE(run.Output().contains("System thread completed: Application"));
}
