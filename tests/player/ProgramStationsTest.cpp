// The real program: one station per configured screen at start-up, each
// with its fader and script engine, all closed in order at shutdown; a
// screen that plays without any sound server.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include "support/MediaClips.h"
#include "support/Program.h"
#include "support/XServer.h"
#include "tests/inputs/UdpClient.h"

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

// No sound must never mean no picture: with no sound server to reach, the
// program plays the file on its screen (an X server of the test's own),
// with its clock running, and says once why there is no sound.
TEST(ProgramStations, PlaysThePictureWhenNoSoundServerCanBeReached) {
    XServer x;
    ASSERT_TRUE(x.Start());
    ProgramInstance::Options options;
    options.screens = 1;
    options.args = QStringList{"-kiosk"};  // the console hidden, the screen on top
    options.env["DISPLAY"] = x.Display();
    options.env["QT_QPA_PLATFORM"] = "xcb";
    options.env["PULSE_SERVER"] = "unix:/nonexistent/quilvane/pulse.sock";
    ProgramInstance program(options);
    QString error;
    const QString clip = clips::Ensure(clips::Blue3s(), &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    ASSERT_TRUE(QFile::copy(clip, program.Home() + "/Video/blue.mp4"));
    ASSERT_TRUE(program.Start()) << program.Output().toStdString();
    UdpClient client;
    const auto port = static_cast<uint16_t>(program.PortOne());
    ASSERT_TRUE(client.Ask(port, "play blue.mp4"));

    // Frames reach the screen and follow each other.
    const QColor blue = clips::Blue3s().colour;
    FrameMark first, later;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !(first.valid && clips::Near(first.colour, blue))) {
        program.Wait(20);
        first = clips::ReadFrame(x.Grab(QRect(0, 0, 160, 120)));
    }
    ASSERT_TRUE(first.valid) << program.Output().toStdString();
    program.Wait(500);
    later = clips::ReadFrame(x.Grab(QRect(0, 0, 160, 120)));
    ASSERT_TRUE(later.valid);
    EXPECT_TRUE(clips::Near(later.colour, blue));
    EXPECT_GE(later.number, first.number + 8);
    // The clock runs, and the file ends as files do.
    const auto status = client.Ask(port, "status");
    ASSERT_TRUE(status);
    EXPECT_TRUE(QString::fromUtf8(status->data).contains(
        QRegularExpression(R"(FILE=\{blue\.mp4\} NEXT=\{\} TIME=00:00:0[0-2]\.\d\d )")))
        << status->data.toStdString();
    EXPECT_FALSE(QString::fromUtf8(status->data).contains("TIME=00:00:00.00 "));
    EXPECT_TRUE(program.WaitForLine("EVENT 2 1", 5000));
    EXPECT_EQ(program.CountLines("WARN: Audio output (default) failed (Failed to connect: "), 1)
        << program.Output().toStdString();
    EXPECT_EQ(program.CountLines("FAIL STATE"), 0);
    EXPECT_EQ(program.Terminate(), 0);
}
