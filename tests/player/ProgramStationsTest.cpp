// The real program: one station per configured screen at start-up, each
// with its fader and script engine, all closed in order at shutdown.
#include <gtest/gtest.h>

#include "support/Program.h"

TEST(ProgramStations, CreatesOneStationPerScreenAndClosesThemAtShutdown) {
    ProgramInstance::Options options;
    options.screens = 2;
    ProgramInstance program(options);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForLine("RESIZE:Screen 2 X:160 Y:0 W:160 H:120"));
    EXPECT_EQ(program.CountLines("RESIZE:Screen 1 X:0 Y:0 W:160 H:120"), 1);
    for (const char* thread : {"Screen 1", "Screen 1 Fader", "Screen 1 Script", "Screen 2",
                               "Screen 2 Fader", "Screen 2 Script"})
        EXPECT_EQ(program.CountLines(QStringLiteral("System thread starting: %1\n").arg(thread)), 1)
            << thread;
    EXPECT_EQ(program.Terminate(), 0);
    const QString out = program.Output();
    for (const char* thread : {"Screen 1", "Screen 2"})
        EXPECT_TRUE(out.contains(QStringLiteral("System thread completed: %1\n").arg(thread)))
            << thread;
    EXPECT_FALSE(out.contains("terminated")) << out.toStdString();
    // Stations close before the master thread ends.
    EXPECT_LT(out.indexOf("System thread completed: Screen 2"),
              out.indexOf("System thread finished: Application"));
}
