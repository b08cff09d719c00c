// MIDI timecode and event triggers in the real program: full messages sent
// to its timecode port start the clock triggers' scripts, which then run
// and act; malformed datagrams never fire, log or crash; the multicast group
// is received inside a network namespace of the test's own; a network
// trigger with two matching event triggers leaves the second one's script
// running.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <memory>
#include <thread>

#include "tests/command/QtPrinters.h"
#include "tests/inputs/UdpClient.h"
#include "tests/support/Program.h"

namespace {

QByteArray FullMessage(int h, int m, int s, int f) {
    const char bytes[] = {'\xF0',
                          '\x7F',
                          '\x7F',
                          '\x01',
                          '\x01',
                          static_cast<char>(0x20 | h),
                          static_cast<char>(m),
                          static_cast<char>(s),
                          static_cast<char>(f),
                          '\xF7'};
    return QByteArray(bytes, sizeof bytes);
}

bool Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Triggers as the configuration file holds them: frame 34 starts "cue", frame
// 300 "probe"; trigger 5 starts "first", then "second".
const char kTriggers[] =
    "[ClockTrigger]\n"
    "1\\Script=cue\n1\\Marker=00:00:01.004\n"
    "2\\Script=probe\n2\\Marker=00:00:10.000\n"
    "size=2\n"
    "[LocalTrigger]\n"
    "1\\Script=first\n1\\Source=4\n1\\Number=5\n1\\Clock=\n"
    "2\\Script=second\n2\\Source=4\n2\\Number=5\n2\\Clock=\n"
    "size=2\n";

bool WriteScripts(const ProgramInstance& program) {
    const QString dir = program.Home() + "/Script/";
    return Put(dir + "cue.TXT", "trigger 42\n") && Put(dir + "probe.TXT", "trigger 43\n") &&
           Put(dir + "first.TXT", "trigger 51\n") &&
           Put(dir + "second.TXT", "trigger 52\nWAIT NETWORK 99\n");
}

ProgramInstance::Options TriggerOptions() {
    ProgramInstance::Options options;
    options.extraIni = kTriggers;
    return options;
}

class ProgramMidi : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        program = std::make_unique<ProgramInstance>(TriggerOptions());
        // Ready once the console runs its timer: timecode reaches the triggers from then on.
        started = WriteScripts(*program) && program->Start(QStringLiteral("Checking clock events"));
    }
    static void TearDownTestSuite() {
        if (program)
            program->Terminate(10000);
        program.reset();
    }
    void SetUp() override { ASSERT_TRUE(started) << program->Output().toStdString(); }
    void TearDown() override { EXPECT_TRUE(program->Running()) << program->Output().toStdString(); }

    uint16_t Midi() const { return static_cast<uint16_t>(program->MidiPort()); }
    // Sends the probe timecode (frame 300) and waits for its script's reply;
    // returns the log written between `from` and that reply.
    QString UntilProbe(qsizetype from) {
        const int before = program->CountLines("[OK] trigger 43");
        EXPECT_TRUE(client.Send(Midi(), FullMessage(0, 0, 10, 0)));
        for (int i = 0; i < 200 && program->CountLines("[OK] trigger 43") == before; ++i)
            program->Wait(25);
        EXPECT_EQ(program->CountLines("[OK] trigger 43"), before + 1);
        // Up to the start of the probe's own line.
        const QString out = program->Output();
        const qsizetype probe = out.indexOf("MIDI TRIGGER 00:00:10.00 DETECTED (probe)", from);
        const qsizetype line = probe < 0 ? -1 : out.lastIndexOf('\n', probe);
        return line < from ? QString() : out.mid(from, line - from);
    }

    static std::unique_ptr<ProgramInstance> program;
    static bool started;
    UdpClient client;
};
std::unique_ptr<ProgramInstance> ProgramMidi::program;
bool ProgramMidi::started = false;

TEST_F(ProgramMidi, AFullMessageStartsItsClockTriggersScript) {
    ASSERT_TRUE(client.Send(Midi(), FullMessage(0, 0, 1, 4)));
    EXPECT_TRUE(program->WaitForLine("INFO: MIDI TRIGGER 00:00:01.04 DETECTED (cue)"));
    // The script ran on the system engine: its command answered into the log.
    EXPECT_TRUE(program->WaitForLine("[OK] trigger 42"));
    // Filled in: 00:00:01.00 then 00:00:01.06 passes frame 34.
    const int before = program->CountLines("DETECTED (cue)");
    ASSERT_TRUE(client.Send(Midi(), FullMessage(0, 0, 1, 0)));
    ASSERT_TRUE(client.Send(Midi(), FullMessage(0, 0, 1, 6)));
    EXPECT_TRUE(program->WaitForLine("INFO: MIDI TRIGGER 00:00:01.06 DETECTED (cue)"));
    EXPECT_EQ(program->CountLines("DETECTED (cue)"), before + 1);
}

TEST_F(ProgramMidi, DatagramsThatAreNoTimecodeNeverFireLogOrCrash) {
    const QByteArray valid = FullMessage(0, 0, 1, 4);
    QList<QByteArray> bad;
    // Every length up to 256: cut-off full messages, and full messages whose
    // end byte is wrong, followed by filler.
    for (int length = 0; length <= 256; ++length) {
        QByteArray d = valid.left(length);
        if (length >= 10) {
            d[9] = '\xF6';
            d += QByteArray(length - 10, '\xF7');
        }
        bad << d;
    }
    // A full message too long for the receive buffer; fields outside a day;
    // a quarter frame.
    bad << valid + QByteArray(246, '\0') << FullMessage(24, 0, 1, 4) << FullMessage(0, 60, 1, 4)
        << FullMessage(0, 0, 60, 4) << FullMessage(0, 0, 1, 30) << FullMessage(0, 0, 0, 127)
        << QByteArray("\xF1\x21", 2);
    QRandomGenerator random(1893);
    for (int i = 0; i < 1500; ++i) {
        QByteArray d(static_cast<int>(random.bounded(0, 64)), '\0');
        for (char& c : d) c = static_cast<char>(random.bounded(256));
        if (i % 2 && d.size() >= 10) {  // half of them look like a full message at first
            d[0] = '\xF0';
            d[1] = '\x7F';
        }
        bad << d;
    }
    // In rounds the socket's buffer holds, each closed by the probe: between
    // the rounds nothing may have been logged but the minute's clock check.
    constexpr int kRound = 100;
    for (int first = 0; first < bad.size(); first += kRound) {
        const qsizetype from = program->Output().size();
        for (int i = first; i < std::min<int>(first + kRound, bad.size()); ++i)
            ASSERT_TRUE(client.Send(Midi(), bad[i])) << i;
        const QString between = UntilProbe(from);
        for (const QString& line : between.split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(line.contains("Checking clock events")) << line.toStdString();
    }
    // The longest full message the buffer holds is still one.
    const int cues = program->CountLines("INFO: MIDI TRIGGER 00:00:01.04 DETECTED (cue)");
    ASSERT_TRUE(client.Send(Midi(), valid + QByteArray(245, '\0')));
    for (int i = 0; i < 200 && program->CountLines("00:00:01.04 DETECTED (cue)") == cues; ++i)
        program->Wait(25);
    EXPECT_EQ(program->CountLines("INFO: MIDI TRIGGER 00:00:01.04 DETECTED (cue)"), cues + 1);
}

TEST_F(ProgramMidi, ANetworkTriggerLeavesTheLastMatchingScriptRunning) {
    const auto reply = client.Ask(static_cast<uint16_t>(program->PortOne()), "trigger 5");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, "[OK] trigger 5\r\n");
    EXPECT_TRUE(program->WaitForLine("INFO: NETWORK TRIGGER 5 RECEIVED (first)"));
    EXPECT_TRUE(program->WaitForLine("INFO: NETWORK TRIGGER 5 RECEIVED (second)"));
    EXPECT_TRUE(program->WaitForLine("Script wait network(99): second"))
        << program->Output().toStdString();
    EXPECT_TRUE(program->WaitForLine("[OK] trigger 52"));
}

// Whether this machine lets the test make a network namespace of its own.
bool NamespacesAllowed() {
    QProcess p;
    p.start("unshare", {"--net", "true"});
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Sends `data` to the multicast group from inside the network namespace of
// process `pid` (on a thread of its own, which alone enters it).
bool SendToGroupInside(qint64 pid, const char* group, uint16_t port, const QByteArray& data) {
    bool sent = false;
    std::thread t([&] {
        const int ns = ::open(QByteArray("/proc/" + QByteArray::number(pid) + "/ns/net"), O_RDONLY);
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0)
            return;
        ::close(ns);
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, group, &to.sin_addr);
        sent = ::sendto(fd, data.constData(), static_cast<size_t>(data.size()), 0,
                        reinterpret_cast<sockaddr*>(&to), sizeof to) == data.size();
        ::close(fd);
    });
    t.join();
    return sent;
}

TEST(ProgramMidiGroup, TimecodeSentToTheMulticastGroupFiresInsideANamespace) {
    if (!NamespacesAllowed())
        GTEST_SKIP() << "this machine does not allow network namespaces (unshare --net failed)";
    ProgramInstance::Options options = TriggerOptions();
    options.application["MidiAddress"] = "239.255.255.250";
    // The namespace has only its loopback: up, with the multicast route on it.
    options.launcher = {
        "unshare", "--net", "sh", "-c",
        "ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec \"$0\" \"$@\""};
    ProgramInstance program(options);
    ASSERT_TRUE(WriteScripts(program));
    ASSERT_TRUE(program.Start(QStringLiteral("Connecting MIDI"))) << program.Output().toStdString();
    ASSERT_TRUE(
        program.WaitForLine(QStringLiteral("Connecting MIDI network port: %1 (239.255.255.250)")
                                .arg(program.MidiPort())));
    const uint16_t port = static_cast<uint16_t>(program.MidiPort());
    // Datagrams may race the group join right after start: send until one fires.
    bool fired = false;
    for (int i = 0; i < 20 && !fired; ++i) {
        ASSERT_TRUE(
            SendToGroupInside(program.Pid(), "239.255.255.250", port, FullMessage(0, 0, 1, 4)));
        fired = program.WaitForLine("MIDI TRIGGER 00:00:01.04 DETECTED (cue)", 500);
    }
    EXPECT_TRUE(fired) << program.Output().toStdString();
    EXPECT_TRUE(program.WaitForLine("[OK] trigger 42"));
    EXPECT_EQ(program.Terminate(10000), 0);
}

}  // namespace
