// The web server's stop in this process, where no shutting-down flag is
// raised: it ends every open event stream itself, within its limit, and the
// streams say they were closed by the server.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <vector>

#include "platform/ShutdownFlag.h"
#include "tests/support/HttpClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Program.h"
#include "tests/support/Wait.h"
#include "web/EventStreams.h"
#include "web/WebServer.h"

TEST(EventServerStop, StopEndsEveryOpenStreamAndOpensNoMore) {
    // Nothing in this process may have raised the shutting-down flag, so the streams can only end
    // through the server's own stop.
    ASSERT_FALSE(app::ShuttingDown()) << "this process has already begun to shut down";
    LogCapture log;
    const int port = ProgramInstance::FreeTcpPort();
    WebServer server(port);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(testwait::Until([&] { return server.IsListening(); }));

    std::vector<std::unique_ptr<EventClient>> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(std::make_unique<EventClient>(port));
        ASSERT_TRUE(streams.back()->Begin()) << i;
        ASSERT_EQ(streams.back()->Head().status, 200) << i;
    }
    // A 200 head can arrive before the hub counts the stream, and the hub keeps nothing for later
    // streams, so the Post waits for all three.
    ASSERT_TRUE(testwait::Until([&] { return server.Events()->OpenCount() == 3; }));
    server.Events()->Post("screen");
    for (auto& stream : streams) {
        const QJsonObject notice =
            QJsonDocument::fromJson(QByteArray::fromStdString(stream->Next())).object();
        EXPECT_EQ(notice["action"].toString(), "screen");
    }

    // After the stop, each client must see its stream end within 10 s, the hub must be shut down
    // with none open, and three closed lines must be logged from loopback.
    EXPECT_TRUE(server.Stop());
    for (auto& stream : streams) EXPECT_TRUE(stream->WaitEnded(10000));
    EXPECT_TRUE(server.Events()->IsShutDown());
    EXPECT_EQ(server.Events()->OpenCount(), 0);
    EXPECT_TRUE(testwait::Until([&] {
        return log.Lines().filter("DEBUG|SSE connection closed: 127.0.0.1:").size() == 3;
    })) << log.Lines().join('\n').toStdString();
    // No thread was left behind by the stop.
    EXPECT_EQ(WebServer::AbandonedCount(), 0);
}
