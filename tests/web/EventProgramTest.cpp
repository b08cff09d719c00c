// "/events" of the real program over real HTTP: the stream's head, the
// notices of real changes reaching every client in order, a refused client,
// a client that stops reading while the others go on, the cap on open
// streams and the end of every stream when the program exits.

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "tests/support/HttpClient.h"
#include "tests/support/Program.h"
#include "tests/support/WebProgramSuite.h"

namespace {
constexpr const char* kOutside = "127.0.0.2";

std::string Action(const std::string& notice) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(notice))
        .object()["action"]
        .toString()
        .toStdString();
}

ProgramInstance::Options EventOptions() {
    ProgramInstance::Options options;
    options.screens = 1;
    options.application["NetworkAllow"] = "10.9.8.7";
    return options;
}

// Reads the program's log until `text` shows `count` times (at most 10 s).
bool WaitForCount(ProgramInstance& program, const char* text, int count) {
    for (int i = 0; i < 200 && program.CountLines(text) < count; ++i) program.Wait(50);
    return program.CountLines(text) == count;
}

class EventProgram : public WebProgramSuite<EventProgram> {
  protected:
    static void SetUpTestSuite() { Launch(EventOptions()); }

    // Opens a stream and waits until the program has logged it.
    std::unique_ptr<EventClient> OpenStream(const HttpConnection::Options& options = {}) {
        const int before = program->CountLines("SSE connection opened: ");
        auto client = std::make_unique<EventClient>(Port(), options);
        EXPECT_TRUE(client->Begin());
        EXPECT_EQ(client->Head().status, 200);
        EXPECT_TRUE(program->WaitForLine(QStringLiteral("SSE connection opened: "), 10000));
        for (int i = 0; i < 100 && program->CountLines("SSE connection opened: ") == before; ++i)
            program->Wait(50);
        return client;
    }
};

// The send queue of the server's end of the connection from local port
// `clientPort` (bytes written and not yet taken by the client), from the
// kernel's table of TCP sockets; -1 when there is no such connection.
long ServerSendQueue(int serverPort, int clientPort) {
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local =
        QByteArray(":") + QByteArray::number(serverPort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote =
        QByteArray(":") + QByteArray::number(clientPort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 4 && f[1].endsWith(local) && f[2].endsWith(remote))
            return f[4].split(':')[0].toLong(nullptr, 16);
    }
    return -1;
}
}  // namespace

TEST_F(EventProgram, TwoClientsGetTwoQuickChangesInOrderFramedAsOneDataLineEach) {
    auto a = OpenStream();
    auto b = OpenStream();
    EXPECT_EQ(a->Head().Header("content-type"), "text/event-stream");
    EXPECT_EQ(a->Head().Header("cache-control"), "no-cache");
    EXPECT_EQ(a->Head().Header("transfer-encoding"), "chunked");

    ASSERT_EQ(PostCommand(Port(),
                          R"({"verb":"create-local","script":"cue","source":"NETWORK","number":3})")
                  .status,
              200);
    ASSERT_EQ(
        PostCommand(Port(), R"({"verb":"create-clock","script":"cue","hh":1,"mm":2,"ss":3,"ff":4})")
            .status,
        200);
    for (EventClient* client : {a.get(), b.get()}) {
        const std::string first = client->Next();
        const std::string second = client->Next();
        EXPECT_EQ(first.rfind("{\"action\":\"local\",\"timestamp\":", 0), 0u) << first;
        EXPECT_EQ(second.rfind("{\"action\":\"clock\",\"timestamp\":", 0), 0u) << second;
        const QJsonObject notice =
            QJsonDocument::fromJson(QByteArray::fromStdString(first)).object();
        EXPECT_EQ(notice.keys(), (QStringList{"action", "timestamp"}));
        EXPECT_GT(notice["timestamp"].toDouble(), 1.6e12);
    }
}

TEST_F(EventProgram, AClientOutsideTheAllowListIsRefusedAndNoStreamOpens) {
    const HttpAnswer refused = GetHttp(Port(), "/events", kOutside);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, "<H1>Access Denied</H1><H3>Client not allowed</H3>");
    program->Wait(200);
    EXPECT_EQ(program->CountLines(QStringLiteral("SSE connection opened: %1").arg(kOutside)), 0);
}

// A browser that stops reading (a tiny receive window) fills the server's
// send buffer for its stream. Its writer then waits in the network write;
// the main thread keeps queueing, the other stream gets every change and
// "/status" answers, all before the write time-out drops the stalled one.
TEST_F(EventProgram, AClientThatStopsReadingDelaysNeitherTheProgramNorTheOtherStreams) {
    ASSERT_EQ(PostCommand(Port(),
                          R"({"verb":"create-local","script":"cue","source":"NETWORK","number":9})")
                  .status,
              200);
    auto healthy = OpenStream();
    HttpConnection::Options small;
    small.receiveBuffer = 1;  // the kernel's smallest
    small.segmentSize = 88;   // and small segments, so that few notices fill the buffers
    auto stalled = OpenStream(small);
    const int stalledPort = stalled->Connection().LocalPort();
    const std::string modify =
        R"({"verb":"modify-local","index":0,"script":"cue","source":"NETWORK","number":9})";

    // Changes until the stalled stream's send queue stops growing.
    long last = -1;
    int still = 0;
    for (int round = 0; round < 200 && still < 3; ++round) {
        for (int i = 0; i < 10; ++i) ASSERT_EQ(PostCommand(Port(), modify).status, 200);
        const long queued = ServerSendQueue(Port(), stalledPort);
        ASSERT_GE(queued, 0) << "the stalled stream's connection is gone";
        still = queued > 0 && queued == last ? still + 1 : 0;
        last = queued;
        healthy->Connection().ReadAvailable();
    }
    ASSERT_EQ(still, 3) << "the stalled stream never filled its send buffer";
    const int unread = stalled->Connection().Unread();

    // Now the stalled stream's writer waits in its write: nothing more
    // reaches its client while the main thread goes on.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(PostCommand(Port(), modify).status, 200);
    ASSERT_EQ(
        PostCommand(Port(), R"({"verb":"create-clock","script":"cue","hh":5,"mm":6,"ss":7,"ff":8})")
            .status,
        200);
    EXPECT_EQ(GetHttp(Port(), "/status").status, 200);
    std::string notice;
    while (!(notice = healthy->Next()).empty() && Action(notice) != "clock") {
    }
    EXPECT_EQ(Action(notice), "clock");
    EXPECT_EQ(stalled->Connection().Unread(), unread);

    // All this happened while the stalled stream was still open: the main
    // thread logs a refusal now, and the log shows no drop before it.
    const QString marker = QStringLiteral("Configuration verb create-local refused");
    const int markers = program->CountLines(marker);
    ASSERT_EQ(
        PostCommand(Port(), R"({"verb":"create-local","script":"../x","source":"NETWORK"})").status,
        400);
    ASSERT_TRUE(WaitForCount(*program, marker.toUtf8().constData(), markers + 1));
    const QString log = program->Output();
    const qsizetype dropped =
        log.indexOf(QStringLiteral("SSE connection dropped: 127.0.0.1:%1").arg(stalledPort));
    EXPECT_TRUE(dropped < 0 || dropped > log.lastIndexOf(marker))
        << "the stalled stream was dropped before the main thread went on";
}

// Streams beyond 32 are refused with 503 and a text; the 32 open streams
// leave "/status" its workers; and when the program exits every stream ends
// (within about a second of the shutting-down flag) and says so in the log.
TEST(EventProgramLimits, ThirtyTwoStreamsAtMostAndAllEndWhenTheProgramExits) {
    ProgramInstance program(EventOptions());
    ASSERT_TRUE(program.Start(QStringLiteral("Web Server listening on port")) &&
                program.WaitForLine(QStringLiteral("Checking clock events"), 20000))
        << program.Output().toStdString();
    std::vector<std::unique_ptr<EventClient>> streams;
    for (int i = 0; i < 32; ++i) {
        streams.push_back(std::make_unique<EventClient>(program.WebPort()));
        ASSERT_TRUE(streams.back()->Begin()) << i;
        ASSERT_EQ(streams.back()->Head().status, 200) << i;
    }
    const HttpAnswer refused = GetHttp(program.WebPort(), "/events");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, "Too many event streams are open");
    EXPECT_EQ(GetHttp(program.WebPort(), "/status").status, 200);
    EXPECT_EQ(GetHttp(program.WebPort(), "/config").status, 200);
    EXPECT_TRUE(WaitForCount(program, "SSE connection opened: ", 32));

    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(program.Pid()), SIGTERM);
    for (auto& stream : streams) EXPECT_TRUE(stream->WaitEnded(10000));
    const qint64 ended = clock.elapsed();
    EXPECT_LT(ended, 3000) << "the streams ended " << ended << " ms after the exit began";
    EXPECT_EQ(program.WaitForExit(20000), 0);
    // Ended by the program, not by the clients.
    EXPECT_EQ(program.CountLines("SSE connection closed: "), 32);
    EXPECT_EQ(program.CountLines("SSE connection dropped: "), 0);
    EXPECT_EQ(program.CountLines("The Web Server thread was terminated"), 0);
}
