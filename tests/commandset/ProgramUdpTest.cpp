// The command set over real UDP against the real program with two screens:
// exact replies on both ports (port one defaults to screen 1, port two to
// screen 2), and the program's log showing what it did.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include "support/MediaClips.h"
#include "tests/command/QtPrinters.h"
#include "tests/inputs/UdpClient.h"
#include "tests/support/Program.h"

namespace {

// One datagram round trip: the line sent to port one or two, the exact reply expected from that
// same port, and a log line to wait for.
struct Exchange {
    int port;  // 1 or 2
    const char* line;
    const char* reply;    // exact, without the line ending
    const char* logLine;  // a line the program logs for it (nullptr: none checked)
};

// Returns an empty string when Ask gets no answer, so the polling loop below keeps asking instead
// of failing on a lost datagram.
QString StatusOf(const UdpClient& client, uint16_t port, const QByteArray& line) {
    const auto answer = client.Ask(port, line);
    return answer ? QString::fromUtf8(answer->data) : QString();
}

TEST(ProgramCommands, RepliesOverUdpOnBothPorts) {
    ProgramInstance::Options options;
    options.screens = 2;
    ProgramInstance program(options);
    QString error;
    const QString clip = clips::Ensure(clips::Green1s(), &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    // The script waits for network trigger 5 and then exits; the "script show 2" and "trigger 5"
    // exchanges rely on that wait.
    ASSERT_TRUE(QFile::copy(clip, program.Home() + "/Video/intro.mp4"));
    QFile script(program.Home() + "/Script/show.TXT");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("WAIT NETWORK 5\nEXIT\n");
    script.close();
    // Commands are only sent once the program has logged that its script thread is starting.
    ASSERT_TRUE(program.Start(QStringLiteral("System thread starting: Script\n")))
        << program.Output().toStdString();

    // Element 0 is a placeholder so that Exchange::port (1 or 2) indexes the real port directly.
    const uint16_t ports[] = {0, static_cast<uint16_t>(program.PortOne()),
                              static_cast<uint16_t>(program.PortTwo())};
    // The Play log line names the file by its cleaned absolute path under the program's home
    // folder.
    const QString intro = QDir::cleanPath(program.Home() + "/Video/intro.mp4");
    const QByteArray playLog =
        "Handling Play(Screen=2 File=" + intro.toUtf8() + " Volume=50 Loop=1 Sync=0)";
    // The rows run in order and depend on each other: clear aborts the fade started just before
    // it, trigger 5 releases the script started on screen 2, and the final volume 20 is what the
    // later status must show.
    const Exchange exchanges[] = {
        {2, "status", "[STATUS] SCREEN=2 FILE={} NEXT={} TIME=00:00:00.00 VOLUME=100 LOOP=0 SYNC=0",
         "Handling Status(Screen=2)"},
        {1, "play intro.mp4 volume=50 loop=1 screen=2",
         "[OK] play {intro.mp4} screen=2 volume=50 loop=1 sync=0", playLog.constData()},
        {1, "play missing.mp4", "[ERR] Invalid video filename {missing.mp4}", nullptr},
        {1, "text \"Hi there\" align=left", "[OK] text {Hi there} screen=1 align=left",
         "Handling Text(Screen=1 Text=Hi there align=left)"},
        {1, "color #80FF0000", "[OK] screen=1 color=#80ff0000",
         "Handling Color(Screen=1 Color=#80ff0000)"},
        {2, "fadeout black 0 5000", "[OK] fadeout screen=2 color=#000000 step=0 delay=5000",
         "Fade cycle starting: Screen 2 Fader"},
        {2, "clear", "[OK] clear screen=2", "Fade cycle aborted: Screen 2 Fader"},
        {1, "seek 90", "[OK] seek 90 screen:1", "Handling Seek(Screen=1 Position=90"},
        {1, "script show 2", "[OK] script {show} screen 2", "Script wait network(5): show"},
        {2, "trigger 5", "[OK] trigger 5", "Script continue(NETWORK=5): show"},
        {1, "terminate", "[OK] terminate", "Handling Terminate"},
        {2, "volume 20", "[OK] volume 20 screen=2", "Handling Volume(Screen=2 Volume=20)"},
    };
    UdpClient client;
    for (const Exchange& e : exchanges) {
        const auto answer = client.Ask(ports[e.port], e.line);
        ASSERT_TRUE(answer) << e.line;
        // Every reply ends in CRLF, which the table leaves out.
        EXPECT_EQ(answer->data, QByteArray(e.reply) + "\r\n") << e.line;
        EXPECT_EQ(answer->fromPort, ports[e.port]) << e.line;
        if (e.logLine) {
            // Each log line gets up to 5000 ms to appear.
            EXPECT_TRUE(program.WaitForLine(e.logLine, 5000)) << e.logLine;
        }
    }

    // Screen 2 plays the looping file at the volume last set.
    QString status;
    // The status is polled every 50 ms for up to 5 s until screen 2 reports the file playing with
    // loop 1 and volume 20; any TIME value is accepted.
    QElapsedTimer t;
    t.start();
    const QRegularExpression playing(
        R"(^\[STATUS\] SCREEN=2 FILE=\{intro\.mp4\} NEXT=\{\} TIME=\d\d:\d\d:\d\d\.\d\d )"
        R"(VOLUME=20 LOOP=1 SYNC=0\r\n$)");
    // The last reply is assigned inside the condition, so a failure prints what screen 2 actually
    // said.
    while (!playing.match(status = StatusOf(client, ports[2], "status")).hasMatch() &&
           t.elapsed() < 5000)
        program.Wait(50);
    EXPECT_TRUE(playing.match(status).hasMatch()) << status.toStdString();

    // Sent to port one, which defaults to screen 1, so screen=2 selects the other screen.
    EXPECT_EQ(StatusOf(client, ports[1], "stop screen=2"), "[OK] stop screen=2\r\n");
    // No "FAIL STATE" line may appear anywhere in the run, and the program must exit with code 0.
    EXPECT_EQ(program.CountLines(QStringLiteral("FAIL STATE")), 0);
    EXPECT_EQ(program.Terminate(), 0) << program.Output().toStdString();
}

}  // namespace
