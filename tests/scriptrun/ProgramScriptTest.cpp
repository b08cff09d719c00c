// Scripts in the real program: one started over UDP on screen 2's engine
// while the system engine runs another, and the kiosk start script.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include "support/MediaClips.h"
#include "tests/command/QtPrinters.h"
#include "tests/commandset/StationSet.h"
#include "tests/inputs/UdpClient.h"
#include "tests/support/Program.h"

namespace {
const QColor kGreen(0, 180, 0);
const QColor kRed(200, 0, 0);

bool Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool AddClips(const ProgramInstance& program) {
    const QString a = clips::Ensure(testenv::ShortClip("run-green-30.mp4", kGreen));
    const QString b = clips::Ensure(testenv::ShortClip("run-red-15.mp4", kRed, 15));
    return !a.isEmpty() && !b.isEmpty() && QFile::copy(a, program.Home() + "/Video/a.mp4") &&
           QFile::copy(b, program.Home() + "/Video/b.mp4");
}

// Position of `text` in the program's output after `from` (-1: none).
qsizetype After(ProgramInstance& program, const QString& text, qsizetype from) {
    return from < 0 ? -1 : program.Output().indexOf(text, from + 1);
}

QByteArray Ask(const UdpClient& client, int port, const QByteArray& line) {
    const auto answer = client.Ask(static_cast<uint16_t>(port), line);
    return answer ? answer->data : QByteArray("<no reply>");
}

// Polls "status" on the port until the reply contains `part`.
bool StatusShows(ProgramInstance& program, const UdpClient& client, int port,
                 const QByteArray& part) {
    QElapsedTimer t;
    t.start();
    while (!Ask(client, port, "status").contains(part)) {
        if (t.elapsed() > 5000)
            return false;
        program.WaitForLine(QStringLiteral("\x01"), 50);
    }
    return true;
}

TEST(ProgramScripts, ScreenScriptStartedOverUdpRunsBesideTheSystemScript) {
    ProgramInstance::Options options;
    options.screens = 2;
    ProgramInstance program(options);
    ASSERT_TRUE(AddClips(program));
    ASSERT_TRUE(Put(program.Home() + "/Script/show.TXT", "PLAY a.mp4\nWAIT VIDEO @\nPLAY b.mp4\n"));
    ASSERT_TRUE(Put(program.Home() + "/Script/sys.TXT",
                    "PLAY a.mp4 screen=1 loop=1\nWAIT NETWORK 9\nSTOP screen=1\n"));
    ASSERT_TRUE(program.Start(QStringLiteral("System thread starting: Script\n")))
        << program.Output().toStdString();
    UdpClient client;
    const int one = program.PortOne();

    EXPECT_EQ(Ask(client, one, "script sys"), "[OK] script {sys}\r\n");
    ASSERT_TRUE(program.WaitForLine("Script wait network(9): sys"));
    EXPECT_EQ(Ask(client, one, "script show 2"), "[OK] script {show} screen 2\r\n");
    ASSERT_TRUE(program.WaitForLine("Script finished: show", 8000))
        << program.Output().toStdString();

    // Screen 2 played A, waited for its own VIDEO event, then played B ...
    qsizetype at = After(program, "[show]: [OK] play {a.mp4} screen=2", 0);
    at = After(program, "Script continue(VIDEO=2): show", at);
    at = After(program, "[show]: [OK] play {b.mp4} screen=2", at);
    EXPECT_GE(at, 0) << program.Output().toStdString();
    // ... while the system script kept waiting, its file looping on screen 1.
    EXPECT_EQ(program.CountLines("Script finished: sys"), 0);
    EXPECT_TRUE(StatusShows(program, client, one, "FILE={a.mp4} NEXT={} "));
    EXPECT_TRUE(Ask(client, one, "status").contains(" LOOP=1 "));

    EXPECT_EQ(Ask(client, one, "trigger 9"), "[OK] trigger 9\r\n");
    ASSERT_TRUE(program.WaitForLine("Script finished: sys"));
    EXPECT_TRUE(program.Output().contains("[sys]: [OK] stop screen=1"));
    EXPECT_TRUE(StatusShows(program, client, one, "FILE={} "));
    EXPECT_EQ(program.CountLines("SCRIPT ERROR"), 0);
    EXPECT_EQ(program.Terminate(), 0);
}

// In kiosk mode the start script runs on the system engine: a screen
// command without a screen option has no screen there.
TEST(ProgramScripts, KioskStartScriptRunsOnTheSystemEngine) {
    ProgramInstance::Options options;
    options.screens = 2;
    options.args = {"-kiosk"};
    options.application["StartScript"] = "boot";
    ProgramInstance program(options);
    ASSERT_TRUE(AddClips(program));
    ASSERT_TRUE(Put(program.Home() + "/Script/boot.TXT", "stop\nplay a.mp4 loop=1 screen=2\n"));
    ASSERT_TRUE(program.Start(QStringLiteral("Script finished: boot")))
        << program.Output().toStdString();
    const QString out = program.Output();
    EXPECT_TRUE(out.contains("Script starting: boot"));
    EXPECT_TRUE(out.contains("[boot]: [ERR] Invalid screen number 0"));
    EXPECT_TRUE(out.contains("[boot]: [OK] play {a.mp4} screen=2 volume=100 loop=1 sync=0"));
    UdpClient client;
    EXPECT_TRUE(StatusShows(program, client, program.PortTwo(), "SCREEN=2 FILE={a.mp4} "));
    EXPECT_EQ(program.Terminate(), 0);
}

}  // namespace
