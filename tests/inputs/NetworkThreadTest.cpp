// The network thread in-process: socket order and logs, reply sockets,
// "transmit" from a script, restart, the allow list, concurrent senders.

#include <QFile>
#include <atomic>
#include <thread>
#include <tuple>

#include "command/TaskEngine.h"
#include "platform/MainHub.h"
#include "tests/inputs/NetworkFixture.h"

namespace {

TEST_F(NetworkThreadTest, OpensThePortsInOrderAndClosesThemAtTheEnd) {
    ASSERT_TRUE(StartAndWait());
    for (auto slot : {NetworkThread::kPortOne, NetworkThread::kPortTwo, NetworkThread::kMidi})
        EXPECT_TRUE(thread->IsOpen(slot)) << slot;
    thread->Stop(5000);
    // The log must hold exactly these nine lines in this order: the start, the three openings, the
    // three closings in the same slot order, then the two finish lines.
    const QStringList expected = {
        "INFO: System thread starting: Network",
        QString("INFO: Connecting network port one: %1").arg(portOne),
        QString("INFO: Connecting network port two: %1").arg(portTwo),
        QString("INFO: Connecting MIDI network port: %1").arg(midiPort),
        QString("INFO: Closing network socket one: %1").arg(portOne),
        QString("INFO: Closing network socket two: %1").arg(portTwo),
        QString("INFO: Closing MIDI network socket: %1").arg(midiPort),
        "INFO: System thread finished: Network",
        "INFO: System thread completed: Network",
    };
    EXPECT_TRUE(log.WaitUntil([&] { return log.Lines() == expected; }))
        << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(thread->IsOpen(NetworkThread::kPortOne));
    // The false argument binds without address reuse, so success means the command socket really
    // released the port.
    EXPECT_TRUE(CanBind(portOne, false)) << "the port is free again";
}

TEST_F(NetworkThreadTest, RepliesLeaveFromThePortTheCommandCameIn) {
    ASSERT_TRUE(StartAndWait());
    // "hello" is no command. The reply must come back from the port it was sent to.
    for (uint16_t port : {portOne, portTwo}) {
        auto reply = client.Ask(port, "hello");
        ASSERT_TRUE(reply) << port;
        EXPECT_EQ(reply->data, Invalid("hello"));
        EXPECT_EQ(reply->fromPort, port);
    }
    // There is one ALLOW line per port. LEN is the byte count of "hello".
    EXPECT_EQ(log.CountContaining("DEBUG: UDP ALLOW(127.0.0.1) LEN=5 MSG=hello"), 2);
}

// Each port has its own default screen, read afresh for every command.
TEST_F(NetworkThreadTest, EachPortActsOnItsDefaultScreen) {
    ASSERT_TRUE(StartAndWait());
    // This copy is kept apart from the fixture's, so the default screens are undone here. If an
    // assertion ends the test early, TearDown still restores the start-of-test settings.
    const AppSettings saved = *app::Config();
    app::EditConfig([&](AppSettings& c) {
        c.screenOne = 4;
        c.screenTwo = 5;
    });
    // An explicit screen= overrides the port's default, while screen=0 falls back to it: on port
    // two it reports 5, not 0.
    const std::tuple<uint16_t, QByteArray, QByteArray> cases[] = {
        {portOne, "stop", "[ERR] Invalid screen number 4\r\n"},
        {portTwo, "stop", "[ERR] Invalid screen number 5\r\n"},
        {portTwo, "stop screen=7", "[ERR] Invalid screen number 7\r\n"},
        {portTwo, "stop screen=0", "[ERR] Invalid screen number 5\r\n"},
    };
    for (const auto& [port, line, expected] : cases) {
        auto reply = client.Ask(port, line);
        ASSERT_TRUE(reply) << line.constData();
        EXPECT_EQ(reply->data, expected) << line.constData();
    }
    // The setting is changed while the thread runs, and the very next command already sees 6.
    app::EditConfig([&](AppSettings& c) { c.screenTwo = 6; });
    auto reply = client.Ask(portTwo, "stop");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, "[ERR] Invalid screen number 6\r\n");
    app::SetConfig(saved);
}

TEST_F(NetworkThreadTest, ScriptTransmitLeavesFromPortOne) {
    ASSERT_TRUE(StartAndWait());
    TaskEngine script;  // channel 0, as a script engine would run it
    // The target is the client's own port, so the transmitted text arrives there and its source
    // port can be checked.
    const QByteArray line = "transmit 127.0.0.1 " + QByteArray::number(client.Port()) + " hello";
    ASSERT_TRUE(script.ExecuteCommand(0, "myscript", 0, line));
    auto sent = client.Receive();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->data, "hello");
    // The script is not a network sender, yet its message leaves from the port one socket.
    EXPECT_EQ(sent->fromPort, portOne);
    const QString ok =
        QString("[myscript]: [OK] transmit address=127.0.0.1 port=%1 message={hello}")
            .arg(client.Port());
    EXPECT_TRUE(log.WaitFor("INFO: " + ok));
}

TEST_F(NetworkThreadTest, UdpTransmitAnswersThenSendsFromTheSamePort) {
    ASSERT_TRUE(StartAndWait());
    // The message is quoted. The quotes are removed, so the reply shows {hello} and the datagram
    // carries only hello.
    const QByteArray line =
        "transmit 127.0.0.1 " + QByteArray::number(client.Port()) + " \"hello\"";
    ASSERT_TRUE(client.Send(portTwo, line));
    // The reply arrives before the message, so the answer goes out before the transmit. Both come
    // from port two, where the command arrived.
    auto reply = client.Receive();
    auto message = client.Receive();
    ASSERT_TRUE(reply && message);
    EXPECT_EQ(reply->data, "[OK] transmit address=127.0.0.1 port=" +
                               QByteArray::number(client.Port()) + " message={hello}\r\n");
    EXPECT_EQ(message->data, "hello");
    EXPECT_EQ(reply->fromPort, portTwo);
    EXPECT_EQ(message->fromPort, portTwo);
}

TEST_F(NetworkThreadTest, TransmitReplyRefusesMissingSocketsAndBadAddresses) {
    ASSERT_TRUE(StartAndWait());
    log.Clear();
    // Socket numbers 0 and 3 are refused, and so is a host name in place of a numeric address. The
    // log was cleared after start, so these warnings are its only lines.
    EXPECT_FALSE(thread->TransmitReply(0, "127.0.0.1", client.Port(), "x", 1));
    EXPECT_FALSE(thread->TransmitReply(3, "127.0.0.1", client.Port(), "x", 1));
    EXPECT_FALSE(thread->TransmitReply(1, "localhost", client.Port(), "x", 1));
    EXPECT_TRUE(thread->TransmitReply(1, "127.0.0.1", client.Port(), "x", 1));
    EXPECT_EQ(log.Lines(), QStringList({"WARN: Unexpected socket in TransmitReply(0)",
                                        "WARN: Unexpected socket in TransmitReply(0)",
                                        "WARN: Invalid address in TransmitReply(localhost)"}));
    thread->Stop(5000);
    // After Stop the sockets are closed, so even the call accepted above now fails.
    EXPECT_FALSE(thread->TransmitReply(1, "127.0.0.1", client.Port(), "x", 1)) << "closed";
}

TEST_F(NetworkThreadTest, AllowListIsAnExactTextMatch) {
    ASSERT_TRUE(StartAndWait());
    const struct {
        QStringList list;
        bool allowed;
    } cases[] = {{{}, true},
                 {{"10.0.0.5"}, false},
                 {{"127.0.0.10"}, false},
                 {{"127.000.000.001"}, false},
                 {{"10.0.0.5", "127.0.0.1"}, true}};
    // Each case resets the list and clears the log, so WaitFor can only match this datagram's
    // ALLOW or BLOCK line.
    for (const auto& c : cases) {
        app::SetAllowList(c.list);
        log.Clear();
        ASSERT_TRUE(client.Send(portOne, "hello"));
        // A blocked sender gets nothing, so the short 300 ms wait keeps those cases quick. An
        // allowed sender has up to 3000 ms for its answer.
        auto probe = client.Receive(c.allowed ? 3000 : 300);
        EXPECT_EQ(probe.has_value(), c.allowed) << c.list.join(',').toStdString();
        const QString line =
            QString("DEBUG: UDP %1(127.0.0.1) LEN=5 MSG=hello").arg(c.allowed ? "ALLOW" : "BLOCK");
        EXPECT_TRUE(log.WaitFor(line)) << line.toStdString();
    }
}

TEST_F(NetworkThreadTest, RestartReopensAllSocketsWithTheCurrentSettings) {
    ASSERT_TRUE(StartAndWait());
    // Only port two gets a new port, so the reopening lines show which settings were read again.
    const uint16_t newTwo = FreePort();
    app::EditConfig([&](AppSettings& c) { c.listenTwo = newTwo; });
    log.Clear();
    ASSERT_TRUE(thread->Post(code::NetworkRestart));
    // All three sockets close in slot order before any reopens, and port two comes back on newTwo.
    const QStringList expected = {
        QString("INFO: Closing network socket one: %1").arg(portOne),
        QString("INFO: Closing network socket two: %1").arg(portTwo),
        QString("INFO: Closing MIDI network socket: %1").arg(midiPort),
        QString("INFO: Connecting network port one: %1").arg(portOne),
        QString("INFO: Connecting network port two: %1").arg(newTwo),
        QString("INFO: Connecting MIDI network port: %1").arg(midiPort),
    };
    EXPECT_TRUE(log.WaitUntil([&] { return log.Lines() == expected; }))
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(thread->Port(NetworkThread::kPortTwo), newTwo);
    EXPECT_TRUE(CanBind(portTwo, false)) << "the old port two is closed";
    // After the restart both command ports answer, each from its own port.
    for (uint16_t port : {portOne, newTwo}) {
        auto reply = client.Ask(port, "hello");
        ASSERT_TRUE(reply) << port;
        EXPECT_EQ(reply->fromPort, port);
    }
}

TEST_F(NetworkThreadTest, OtherThreadsSendSafelyWhileSocketsAreReopened) {
    ASSERT_TRUE(StartAndWait());
    UdpClient sink;
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    // A second thread calls TransmitReply on socket 1 in a loop while the test restarts the
    // sockets 20 times.
    std::thread sender([&] {
        while (!stop.load())
            sent += thread->TransmitReply(1, "127.0.0.1", sink.Port(), "x", 1) ? 1 : 0;
    });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(thread->Post(code::NetworkRestart));
        // The first start already logged the MIDI line once, so after restart i there must be at
        // least i + 2 of them.
        ASSERT_TRUE(log.WaitUntil(
            [&] { return log.CountContaining("Connecting MIDI network port") >= i + 2; }));
    }
    stop = true;
    sender.join();
    // At least one send must have gone through. Calls that failed while the sockets were reopened
    // only count as zero.
    EXPECT_GT(sent.load(), 0);
    // The thread still answers commands after all the restarts.
    auto reply = client.Ask(portOne, "hello");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, Invalid("hello"));
}

TEST_F(NetworkThreadTest, CommandPortsAreNotSharedButTimecodeIs) {
    ASSERT_TRUE(StartAndWait());
    // Another process asking for address reuse must not silently take over
    // a command port; the timecode port is meant to be shared.
    EXPECT_FALSE(CanBind(portOne, true));
    EXPECT_FALSE(CanBind(portTwo, true));
    EXPECT_TRUE(CanBind(midiPort, true));
    // Without reuse the timecode port is still taken, which shows its socket is open.
    EXPECT_FALSE(CanBind(midiPort, false));
}

TEST_F(NetworkThreadTest, MulticastGroupIsLoggedAndABadOneOnlyWarns) {
    // The group text is no address, so joining the group fails.
    app::EditConfig([&](AppSettings& c) { c.midiAddress = "not-a-group"; });
    ASSERT_TRUE(thread->Start());
    const QString connecting =
        QString("INFO: Connecting MIDI network port: %1 (not-a-group)").arg(midiPort);
    // The connecting line carries the group in parentheses and is matched whole, which
    // StartAndWait's substring test would not check.
    ASSERT_TRUE(log.WaitFor(connecting));
    EXPECT_TRUE(
        log.Lines().contains("WARN: Error 0x00000016 returned from setsockopt(not-a-group)"));
    // The failed join only warns: the socket stays open and its port stays bound.
    EXPECT_TRUE(thread->IsOpen(NetworkThread::kMidi)) << "the socket stays in use";
    EXPECT_FALSE(CanBind(midiPort, false));
}

// Bytes waiting in the receive queue of the UDP socket bound to `port`
// (from the kernel's socket table), -1 when no socket has the port.
long ReceiveQueue(uint16_t port) {
    // Reads the kernel's IPv4 UDP table. The local address column ends in ":" and the port as four
    // upper-case hex digits, so port 50000 is looked for as ":C350".
    QFile table("/proc/net/udp");
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = ":" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& row : table.readAll().split('\n')) {
        // simplified() drops the leading spaces, so field 1 is the local address and field 4 is
        // "tx_queue:rx_queue". The part after the colon is the receive queue in hex, and the
        // header row never ends in a port.
        const QList<QByteArray> f = row.simplified().split(' ');
        if (f.size() > 4 && f[1].endsWith(local))
            return f[4].split(':').value(1).toLong(nullptr, 16);
    }
    return -1;
}

TEST_F(NetworkThreadTest, TimecodeDatagramsAreReadWithoutReplyOrLog) {
    ASSERT_TRUE(StartAndWait());
    // Clears the start-up lines, including the MIDI connecting line, so any "MIDI" line counted at
    // the end came from the datagrams.
    log.Clear();
    const QByteArray timecode("\xF0\x7F\x7F\x01\x01\x21\x02\x03\x04\xF7", 10);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(client.Send(midiPort, i % 2 ? timecode : QByteArray(300, 'x')));
    // An empty receive queue means the thread has read every datagram. The predicate reads /proc
    // again on each poll.
    EXPECT_TRUE(log.WaitUntil([&] { return ReceiveQueue(midiPort) == 0; }))
        << ReceiveQueue(midiPort);
    // A command after the burst proves the command ports are still served.
    auto reply = client.Ask(portOne, "hello");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data, Invalid("hello"));
    EXPECT_EQ(log.CountContaining("MIDI"), 0);
    EXPECT_EQ(log.CountContaining("recvfrom"), 0);
}
}  // namespace
