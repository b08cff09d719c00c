// The update check: the appcast reader, and the agent against a feed served
// by the test on loopback.

#include <QAction>
#include <QTcpServer>
#include <QTcpSocket>

#include "UiFixture.h"
#include "platform/MessageBox.h"
#include "platform/UpdateCheck.h"
#include "ui/UpdateAgent.h"

namespace {
// Four items: two carry the version as an enclosure attribute, one as a sparkle:version element
// and one has none, which the reader is expected to skip.
const QByteArray kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Quilvane</title>
    <item><title>Old</title><enclosure url="http://example.invalid/q-0.9.tar" sparkle:version="0.9.0"/></item>
    <item><title>New</title><enclosure url="http://example.invalid/q-2.0.1.tar" sparkle:version="2.0.1"/></item>
    <item><title>Newer by element</title><sparkle:version>1.10</sparkle:version></item>
    <item><title>No version</title><enclosure url="http://example.invalid/x"/></item>
  </channel>
</rss>)";

// Answers every request on loopback with one fixed response.
class FeedServer : public QObject {
  public:
    // Listens on any free loopback port; Url() reads that port back.
    explicit FeedServer(QByteArray response) : m_response(std::move(response)) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Every pending connection is taken in one pass, because a single newConnection signal
            // can stand for more than one.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Request bytes from all connections collect in one buffer. The answer waits
                    // for the blank line that ends the headers, since they may arrive in pieces.
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    s->write(m_response);
                    // After the fixed response the server closes, and the socket deletes itself
                    // once disconnected.
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(m_server.serverPort());
    }
    QByteArray Request() const { return m_request; }

    // Builds a complete 200 response whose Content-Length matches the body, with the connection
    // closed after it.
    static QByteArray Ok(const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

  private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
};
}  // namespace

TEST(Appcast, ReadsTheItemsThatCarryAVersion) {
    QString error;
    const QList<AppcastItem> items = ParseAppcast(kFeed, &error);
    EXPECT_TRUE(error.isEmpty());
    // Only three of the four items count, because the one without a version is dropped.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].version, "0.9.0");
    EXPECT_EQ(items[1].title, "New");
    EXPECT_EQ(items[1].url, "http://example.invalid/q-2.0.1.tar");
    EXPECT_EQ(items[2].version, "1.10");
    auto newest = NewestUpdate(items, "1.0.0.0");
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->version, "2.0.1");
    EXPECT_FALSE(NewestUpdate(items, "2.0.1").has_value());
}

TEST(Appcast, MalformedDocumentsGiveNoItemsAndAMessage) {
    // Truncated markup, a mismatched close tag, plain text, and a document whose nested entity
    // definitions multiply the text tenfold at each of five levels.
    const char* bad[] = {
        "<rss><channel><item>", "<rss><item></rss>", "not xml at all",
        "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
        "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><rss><item><title>&e;&e;&e;</title>"
        "<sparkle:version>9</sparkle:version></item></rss>"};
    for (const char* text : bad) {
        QString error;
        // Each input must give an empty list together with a non-empty message.
        EXPECT_TRUE(ParseAppcast(QByteArray(text), &error).isEmpty()) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(Appcast, VersionsCompareNumericallyPartByPart) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {{"1.10", "1.9", 1},      {"1.0", "1.0.0.0", 0}, {"2", "10", -1},
                          {"1.0.0.1", "1.0", 1},   {"1.x", "1.0", 0},     {"", "0", 0},
                          {"99999999999", "1", -1}};
    for (const Case& c : cases) {
        const int r = CompareVersions(c.a, c.b);
        // Only the sign of the result is checked; e.g. r = 7 gives (1) - (0) = 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(UiTest, UpdateCheckWithoutAFeedLogsItAndStopsTheAgent) {
    // An empty feed URL gets the agent through start, check, warning and stop in that order.
    window->Updates()->SetFeedUrl(QString(""));
    window->findChild<QAction*>("actionUpdate")->trigger();
    EXPECT_TRUE(log->WaitFor("INFO|The WinSparkle software update agent is starting"));
    EXPECT_TRUE(log->WaitFor("INFO|The WinSparkle agent is checking for software updates"));
    EXPECT_TRUE(log->WaitFor("WARN|No software update feed is configured"));
    EXPECT_TRUE(log->WaitFor("INFO|The WinSparkle software update agent is stopping"));
    // The next check starts it again.
    window->findChild<QAction*>("actionUpdate")->trigger();
    // A second trigger logs a second start, so the agent can run again after it stopped.
    ASSERT_TRUE(WaitUntil([&] { return log->Count("update agent is starting") == 2; }));
}

TEST_F(UiTest, UpdateCheckFindsTheNewestVersionOnTheFeed) {
    FeedServer server(FeedServer::Ok(kFeed));
    window->Updates()->SetFeedUrl(server.Url());
    window->Updates()->Check();
    // The check runs in the background, so it is still under way right after Check returns.
    EXPECT_TRUE(window->Updates()->Checking());  // the main thread goes on meanwhile
    EXPECT_TRUE(log->WaitFor("INFO|Software update 2.0.1 is available"));
    EXPECT_EQ(LastMessageBoxTitle(), "Software Update");
    EXPECT_TRUE(LastMessageBoxText().contains("http://example.invalid/q-2.0.1.tar"));
    EXPECT_TRUE(log->WaitFor("software update agent is stopping"));
    EXPECT_TRUE(server.Request().startsWith("GET /appcast.xml HTTP/1.1"));
    // The request is expected to name the product and version that UiTest::SetUp puts in the
    // globals.
    EXPECT_TRUE(server.Request().contains("Quilvane/1.0.0.0"));
}

// No URL is set on the agent, so the feed comes from Application/UpdateFeed, and a scheme other
// than http is rejected.
TEST_F(UiTest, UpdateCheckSettingIsReadFromTheApplicationGroup) {
    settings->setValue("Application/UpdateFeed", "ftp://example.invalid/feed");
    window->Updates()->Check();
    EXPECT_TRUE(log->WaitFor("WARN|Invalid software update feed: ftp://example.invalid/feed"));
}

struct FeedFailure {
    const char* name;
    QByteArray response;
    const char* line;
};

// Gives each parameter its short name in test names and failure output.
void PrintTo(const FeedFailure& c, std::ostream* os) {
    *os << c.name;
}

class UpdateFailures : public UiTest, public ::testing::WithParamInterface<FeedFailure> {};

TEST_P(UpdateFailures, AreLoggedAndDismissed) {
    const FeedFailure& c = GetParam();
    FeedServer server(c.response);
    window->Updates()->SetFeedUrl(server.Url());
    window->Updates()->Check();
    // Failures get a 10 s limit, because the 2 MiB body takes longer to send and read.
    EXPECT_TRUE(log->WaitFor(c.line, 10000)) << c.name;
    EXPECT_TRUE(log->WaitFor("software update agent is stopping")) << c.name;
    // Once the agent has stopped, no check is left pending after any of the failures.
    EXPECT_FALSE(window->Updates()->Checking());
}

// The cases are a 404 reply, a truncated feed, a 2 * 1024 * 1024 = 2097152-byte body over the
// 1048576-byte limit, and a feed whose only version (0.1) is older than 1.0.0.0.
INSTANTIATE_TEST_SUITE_P(
    Feeds, UpdateFailures,
    ::testing::Values(
        FeedFailure{"not found",
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                    "WARN|Software update check failed: "},
        FeedFailure{"malformed", FeedServer::Ok("<rss><channel><item>"),
                    "WARN|Invalid software update feed: "},
        FeedFailure{"too large", FeedServer::Ok(QByteArray(2 * 1024 * 1024, ' ')),
                    "WARN|Software update check failed: the feed is larger than 1048576 bytes"},
        FeedFailure{
            "no update",
            FeedServer::Ok("<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
                           "sparkle\"><item><sparkle:version>0.1</sparkle:version>"
                           "</item></rss>"),
            "INFO|No software update is available"}));

TEST_F(UiTest, ExitStopsACheckUnderWay) {
    // The connection is accepted and never answered, so the check stays pending until something
    // stops it.
    QTcpServer silent;  // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    window->Updates()->SetFeedUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    window->Updates()->Check();
    log->Pump(50);
    EXPECT_TRUE(window->Updates()->Checking());
    window->findChild<QAction*>("actionExit")->trigger();
    // Exit ends the check before the action returns.
    EXPECT_FALSE(window->Updates()->Checking());
    EXPECT_TRUE(log->WaitFor("software update agent is stopping"));
    log->Pump(50);
    // A stopped check is expected to log no failure afterwards, even after more events are pumped.
    EXPECT_EQ(log->Count("Software update check failed"), 0);
}
