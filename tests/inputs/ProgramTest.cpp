// The UDP command ports of the real program, started headless with its own
// ports: exact replies, the datagram size limit, bad input, "transmit", and
// the allow list read from the configuration file.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <memory>
#include <vector>

#include "tests/command/QtPrinters.h"
#include "tests/inputs/UdpClient.h"
#include "tests/support/Program.h"

namespace {
const QString kReady = QStringLiteral("Connecting MIDI network port");

QByteArray Invalid(const QByteArray& text) {
    return "[ERR] Invalid command: " + text + "\r\n";
}

class ProgramPorts : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        program = std::make_unique<ProgramInstance>();
        started = program->Start(kReady);
    }
    static void TearDownTestSuite() {
        if (program)
            program->Terminate(10000);
        program.reset();
    }
    void SetUp() override { ASSERT_TRUE(started) << program->Output().toStdString(); }
    void TearDown() override { EXPECT_TRUE(program->Running()) << program->Output().toStdString(); }

    uint16_t One() const { return static_cast<uint16_t>(program->PortOne()); }
    uint16_t Two() const { return static_cast<uint16_t>(program->PortTwo()); }
    // Sends `data`, then a probe; the first datagram back must be the probe's
    // answer, so `data` got none (replies from one socket come in order).
    void ExpectSilence(const QByteArray& data) {
        ASSERT_TRUE(client.Send(One(), data));
        auto first = client.Ask(One(), "probe");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->data, Invalid("probe"));
    }

    // Log lines reach standard error through the program's main thread, so
    // they may come a little after a reply: wait for the count.
    static bool WaitForCount(const QString& text, int count) {
        QElapsedTimer t;
        t.start();
        while (program->CountLines(text) < count) {
            if (t.elapsed() > 5000)
                return false;
            program->Wait(20);
        }
        return program->CountLines(text) == count;
    }

    static std::unique_ptr<ProgramInstance> program;
    static bool started;
    UdpClient client;
};
std::unique_ptr<ProgramInstance> ProgramPorts::program;
bool ProgramPorts::started = false;

TEST_F(ProgramPorts, HelloOnPortTwoIsAnsweredFromPortTwo) {
    auto reply = client.Ask(Two(), "hello");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, "[ERR] Invalid command: hello\r\n");
    EXPECT_EQ(reply->fromPort, Two());
    EXPECT_TRUE(program->WaitForLine("DEBUG: UDP ALLOW(127.0.0.1) LEN=5 MSG=hello"));
    EXPECT_FALSE(client.Receive(100)) << "exactly one datagram";
}

TEST_F(ProgramPorts, ALongestCommandIsAnsweredALongerOneDropped) {
    // 1023 bytes are executed: the echo is cut so the reply fits 1024 bytes.
    auto reply = client.Ask(One(), QByteArray(1023, 'a'));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, Invalid(QByteArray(999, 'a')));
    EXPECT_EQ(reply->data.size(), 1024);
    for (int size : {1024, 1500, 65000}) {
        const int before = program->CountLines("Giant message calling recvfrom(");
        ExpectSilence(QByteArray(size, 'a'));
        EXPECT_TRUE(WaitForCount("WARN: Giant message calling recvfrom(", before + 1)) << size;
    }
}

TEST_F(ProgramPorts, EmptyDatagramIsDroppedWithAWarning) {
    const int before = program->CountLines("Empty message calling recvfrom(");
    ExpectSilence(QByteArray());
    EXPECT_TRUE(WaitForCount("WARN: Empty message calling recvfrom(", before + 1));
}

// Bad input and its reply.
std::vector<std::pair<QByteArray, QByteArray>> BadInput() {
    const QByteArray quotes1022(1022, '"');
    return {
        {QByteArray("hel\0lo", 6), Invalid("hel")},
        {QByteArray("\0hello", 6), Invalid("")},
        {"\xff\xfe\x80 x", Invalid("\xff\xfe\x80 x")},
        {QByteArray(1023, '"'), "[ERR] Unbalanced quotes in command\r\n"},
        {quotes1022, Invalid(QByteArray(999, '"'))},
        {"          ", Invalid("          ")},
        {"\r\n", Invalid("\r\n")},
        {"stop\tscreen=1", Invalid("stop\tscreen=1")},
        {"screen=99999999999", Invalid("screen=99999999999")},
        {"stop screen=99999999999", "[ERR] Invalid screen number 2147483647\r\n"},
        {"transmit 127.0.0.1 x y", "[ERR] Invalid transmit port: x\r\n"},
        {"transmit 999.1.1.1 9 y", "[ERR] Invalid transmit address: 999.1.1.1\r\n"},
        {"%s%n%s%n", Invalid("%s%n%s%n")},
    };
}

// Resident memory of the program in kB, from /proc (0 when unreadable).
long ResidentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

TEST_F(ProgramPorts, BadInputGetsADefinedReply) {
    for (const auto& [input, expected] : BadInput()) {
        auto reply = client.Ask(One(), input);
        ASSERT_TRUE(reply) << input.left(40).toStdString();
        EXPECT_EQ(reply->data, expected) << input.left(40).toStdString();
    }
}

// Thousands of bad datagrams leave the program's memory where it was. With
// the debug log off the datagrams add no log lines (whose window keeps up to
// its cap by design). Each round sends every case 500 times (6500
// datagrams). The program's first seconds include one-time allocations, so
// it settles for two rounds and a second before four more rounds may add no
// more than a little: a leak of even 40 bytes a datagram would show.
TEST(ProgramBadInput, DoesNotGrowMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
#endif
    ProgramInstance::Options options;
    options.application["LogDebug"] = "false";
    ProgramInstance program(options);
    ASSERT_TRUE(program.Start(kReady)) << program.Output().toStdString();
    const uint16_t port = static_cast<uint16_t>(program.PortOne());
    UdpClient client;
    const auto cases = BadInput();
    auto round = [&] {
        for (int i = 0; i < 500; ++i)
            for (const auto& [input, expected] : cases) {
                auto reply = client.Ask(port, input);
                if (!reply || reply->data != expected)
                    return false;
            }
        return true;
    };
    ASSERT_TRUE(round() && round());
    program.Wait(1000);
    const long settled = ResidentKb(program.Pid());
    ASSERT_GT(settled, 0);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(round()) << i;
    const long after = ResidentKb(program.Pid());
    EXPECT_LT(after - settled, 1024) << settled << " kB, then " << after << " kB";
    EXPECT_EQ(program.Terminate(), 0);
}

TEST_F(ProgramPorts, EchoIsNeverCutInsideAUtf8Character) {
    // "a" and 511 two-byte characters: the cut at 999 bytes would split one.
    QByteArray text = "a";
    for (int i = 0; i < 511; ++i) text += "\xc3\xa9";
    ASSERT_EQ(text.size(), 1023);
    auto reply = client.Ask(One(), text);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, Invalid(text.left(999)));
    EXPECT_TRUE(reply->data.isValidUtf8());
}

TEST_F(ProgramPorts, TransmitAnswersFirstThenSendsTheMessage) {
    for (uint16_t port : {One(), Two()}) {
        const QByteArray target = QByteArray::number(client.Port());
        ASSERT_TRUE(client.Send(port, "transmit 127.0.0.1 " + target + " hello"));
        auto reply = client.Receive();
        auto message = client.Receive();
        ASSERT_TRUE(reply && message);
        EXPECT_EQ(reply->data,
                  "[OK] transmit address=127.0.0.1 port=" + target + " message={hello}\r\n");
        EXPECT_EQ(message->data, "hello");
        EXPECT_EQ(message->fromPort, port);
    }
    EXPECT_TRUE(program->WaitForLine(
        QString("INFO: Handling Transmit(Address=127.0.0.1 Port=%1 Message=hello)")
            .arg(client.Port())));
}

TEST_F(ProgramPorts, RepliesGoToEachSender) {
    UdpClient other;
    ASSERT_TRUE(client.Send(One(), "first"));
    ASSERT_TRUE(other.Send(One(), "second"));
    auto a = client.Receive();
    auto b = other.Receive();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->data, Invalid("first"));
    EXPECT_EQ(b->data, Invalid("second"));
}

// A program whose configuration admits only 10.0.0.5.
TEST(ProgramAllowList, SendersOutsideTheListGetNothing) {
    ProgramInstance::Options options;
    options.application["NetworkAllow"] = "10.0.0.5";
    ProgramInstance program(options);
    ASSERT_TRUE(program.Start(kReady)) << program.Output().toStdString();
    UdpClient client;
    ASSERT_TRUE(client.Send(static_cast<uint16_t>(program.PortOne()), "hello"));
    EXPECT_TRUE(program.WaitForLine("DEBUG: UDP BLOCK(127.0.0.1) LEN=5 MSG=hello"));
    EXPECT_FALSE(client.Receive(300));
    EXPECT_EQ(program.CountLines("UDP ALLOW"), 0);
    // At the end the sockets are closed before the program exits.
    EXPECT_EQ(program.Terminate(10000), 0);
    EXPECT_TRUE(program.Output().contains(
        QString("INFO: Closing network socket one: %1").arg(program.PortOne())));
}
}  // namespace
