// Scripts in the real program: one started over UDP on screen 2's engine
// while the system engine runs another, a loop without SLEEP that must leave
// the program answering and end on "terminate", and the kiosk start script.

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
        program.Wait(50);
    }
    return true;
}

// Waits until `text` appears in the output after position `from`; its position or -1.
qsizetype WaitAfter(ProgramInstance& program, const QString& text, qsizetype from) {
    QElapsedTimer t;
    t.start();
    qsizetype at = -1;
    while ((at = After(program, text, from)) < 0 && t.elapsed() < 10000) program.Wait(50);
    return at;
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

// A loop without SLEEP on the system engine gives way between statements:
// the program goes on answering commands, a script waiting on a screen's
// engine is woken by its event, and "terminate" ends the loop. The loop
// logs faster than the log window may show, which may drop older lines, so
// what the test waits for while the loop runs is seen over UDP.
TEST(ProgramScripts, LoopWithoutSleepLeavesTheProgramAnsweringAndEndsOnTerminate) {
    ProgramInstance::Options options;
    options.screens = 1;
    ProgramInstance program(options);
    ASSERT_TRUE(AddClips(program));
    ASSERT_TRUE(Put(program.Home() + "/Script/spin.TXT", ":A\nJUMP A\n"));
    ASSERT_TRUE(Put(program.Home() + "/Script/waiter.TXT", "WAIT NETWORK 5\nPLAY a.mp4 loop=1\n"));
    ASSERT_TRUE(program.Start(QStringLiteral("System thread starting: Script\n")))
        << program.Output().toStdString();
    UdpClient client;
    const int one = program.PortOne();
    const QString jump = QStringLiteral("Script logical jump(A): spin");

    EXPECT_EQ(Ask(client, one, "script spin"), "[OK] script {spin}\r\n");
    ASSERT_TRUE(program.WaitForLine(jump));
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(Ask(client, one, "status").startsWith("[STATUS] SCREEN=1 FILE={} ")) << i;

    // An event that comes before the WAIT has run is forgotten: trigger
    // until the waiting script has gone on and played its file.
    EXPECT_EQ(Ask(client, one, "script waiter 1"), "[OK] script {waiter} screen 1\r\n");
    QElapsedTimer t;
    t.start();
    bool played = false;
    while (!played && t.elapsed() < 10000) {
        EXPECT_EQ(Ask(client, one, "trigger 5"), "[OK] trigger 5\r\n");
        for (int i = 0; i < 5 && !played; ++i) {
            played = Ask(client, one, "status").contains("FILE={a.mp4} ");
            program.Wait(20);
        }
    }
    ASSERT_TRUE(played) << "the waiting script was not woken";
    // The same events reached the looping engine between two statements and
    // did not disturb it: the loop goes on.
    ASSERT_GE(WaitAfter(program, jump, program.Output().size()), 0);

    const qsizetype before = program.Output().size();
    EXPECT_EQ(Ask(client, one, "terminate"), "[OK] terminate\r\n");
    // The engine tells the main window once it has stopped; every statement
    // it ran before was logged ahead of that notice.
    const qsizetype stopped = WaitAfter(program, "Script engine 0 stopped", before);
    ASSERT_GE(stopped, 0) << "the loop did not stop";
    EXPECT_EQ(Ask(client, one, "trigger 6"), "[OK] trigger 6\r\n");
    ASSERT_GE(WaitAfter(program, "Handling Trigger(Index=6)", stopped), 0);
    EXPECT_EQ(After(program, jump, stopped), -1) << "the loop went on after the stop";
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

// Without the kiosk switch the start script is not run, though it is set:
// a script started later over UDP is the first the system engine loads.
TEST(ProgramScripts, StartScriptNeedsTheKioskSwitch) {
    ProgramInstance::Options options;
    options.application["StartScript"] = "boot";
    ProgramInstance program(options);
    ASSERT_TRUE(Put(program.Home() + "/Script/boot.TXT", "VAR N\nINC N\n"));
    ASSERT_TRUE(Put(program.Home() + "/Script/later.TXT", "VAR N\nINC N\n"));
    // Logged once start-up is complete, after the start script would have been handed over.
    ASSERT_TRUE(program.Start(QStringLiteral("Checking clock events")))
        << program.Output().toStdString();
    UdpClient client;
    EXPECT_EQ(Ask(client, program.PortOne(), "script later"), "[OK] script {later}\r\n");
    ASSERT_TRUE(program.WaitForLine("Script finished: later"));
    EXPECT_EQ(program.CountLines("Script starting: boot"), 0) << program.Output().toStdString();
    EXPECT_EQ(program.CountLines("SCRIPT:boot "), 0);
    EXPECT_EQ(program.Terminate(), 0);
}

}  // namespace
