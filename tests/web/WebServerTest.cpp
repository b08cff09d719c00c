// The web server worker in this process: its life cycle (bind, listen, stop
// within its limit), a port another socket holds, the answers of the state
// routes once the main thread no longer answers, and the texts it builds.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/Settings.h"
#include "platform/ShutdownFlag.h"
#include "tests/support/HttpClient.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Program.h"
#include "tests/support/Wait.h"
#include "web/StateRoutes.h"
#include "web/WebPages.h"
#include "web/WebServer.h"

namespace {
// A listening socket on `port` that invites sharing (SO_REUSEPORT): a
// server that set the same option would bind beside it without a word.
int ShareablePortHolder(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

TEST(WebServer, APortHeldByAnotherSocketIsRefusedAndLoggedWithItsReason) {
    LogCapture log;
    const int port = ProgramInstance::FreeTcpPort();
    const int holder = ShareablePortHolder(port);
    ASSERT_GE(holder, 0);
    WebServer server(port);
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(log.WaitFor("Web Server thread finished"));
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains("INFO|Web Server thread starting"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("WARN|Web Server unable to listen on port %1: Address already in use")
            .arg(port)))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(server.IsListening());
    // A server whose thread already ended stops at once, without abandoning anything.
    EXPECT_TRUE(server.Stop());
    EXPECT_EQ(WebServer::AbandonedCount(), 0);
    ::close(holder);
}

static void ExpectRefusal(const HttpAnswer& answer, int status, const std::string& text,
                          const std::string& what) {
    EXPECT_EQ(answer.status, status) << what;
    EXPECT_EQ(answer.body, text) << what;
    EXPECT_EQ(answer.Header("content-type"), "text/plain") << what;
    EXPECT_FALSE(answer.Headers("connection").empty()) << what;
    for (const std::string& value : answer.Headers("connection")) EXPECT_EQ(value, "close") << what;
}

// In this process there is no station and no main window. "/status" says
// so (508) before it looks at the client; "/config" checks the client and
// then, as the program does once its main thread has stopped answering,
// answers 503. With the shutting-down flag raised, "/status" answers 503
// before anything else. Stop then ends the thread within its limit and the
// port no longer answers.
TEST(WebServer, StateRoutesRefuseInOrderAndStopEndsTheThread) {
    LogCapture log;
    app::SetAllowList({"10.9.8.7"});
    const int port = ProgramInstance::FreeTcpPort();
    WebServer server(port);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(testwait::Until([&] { return server.IsListening(); }));

    for (const char* from : {"127.0.0.1", "127.0.0.2"})
        ExpectRefusal(GetHttp(port, "/status", from), 508, "Server invalid configuration", from);
    EXPECT_EQ(GetHttp(port, "/config", "127.0.0.2").status, 403);
    const HttpAnswer config = GetHttp(port, "/config");
    EXPECT_EQ(config.status, 503);
    EXPECT_EQ(config.body, "Server shutting down");

    app::BeginShutdown();
    for (const char* from : {"127.0.0.1", "127.0.0.2"})
        ExpectRefusal(GetHttp(port, "/status?screen=1", from), 503, "Server shutting down", from);

    EXPECT_TRUE(server.Stop());
    EXPECT_TRUE(log.WaitFor("Web Server thread finished"));
    EXPECT_FALSE(GetHttp(port, "/").received);
    EXPECT_EQ(WebServer::AbandonedCount(), 0);
    app::SetAllowList({});
}

struct EscapeCase {
    const char* text;
    const char* escaped;
};

TEST(WebPages, ServerTextIsEscapedForPages) {
    const EscapeCase cases[] = {
        {"/plain/path", "/plain/path"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a&b", "a&amp;b"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    for (const EscapeCase& c : cases) EXPECT_EQ(web::HtmlEscape(c.text), c.escaped) << c.text;
}

TEST(WebPages, TheInvalidRequestPageShowsMethodAndPathAsText) {
    EXPECT_EQ(web::InvalidRequestPage("GET", "/nothing"),
              "<H1>Invalid Request</H1><H2>GET /nothing</H2>");
    EXPECT_EQ(web::InvalidRequestPage("POST", "/<b>"),
              "<H1>Invalid Request</H1><H2>POST /&lt;b&gt;</H2>");
}

TEST(WebPages, EveryEmbeddedFileIsThere) {
    for (const web::ResourceRoute& route : web::ResourceRoutes())
        EXPECT_FALSE(web::ReadResource(route.resource).isEmpty()) << route.resource;
}

struct ScreenCase {
    const char* parameter;
    int count;
    int screen;
};

TEST(StatusScreen, AParameterThatIsNoScreenNamesScreenZero) {
    const ScreenCase cases[] = {
        {"0", 2, 0},  {"1", 2, 1},   {"2", 2, 0},   {"99", 2, 0},  {"abc", 2, 0}, {"", 2, 0},
        {"1x", 2, 0}, {"-1", 2, -1}, {"-7", 2, -7}, {"1.5", 2, 0}, {"0x1", 2, 0}, {" 1", 2, 1},
    };
    for (const ScreenCase& c : cases)
        EXPECT_EQ(web::StatusScreen(c.parameter, c.count), c.screen) << "'" << c.parameter << "'";
}

namespace {
// TCP_NODELAY of every socket of this process whose local port is `port`
// (the listening socket and the connections it accepted).
std::vector<int> NoDelayOfSocketsOnPort(int port) {
    std::vector<int> values;
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in a{};
        socklen_t length = sizeof a;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0 ||
            a.sin_family != AF_INET || ntohs(a.sin_port) != port)
            continue;
        int value = 0;
        socklen_t size = sizeof value;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size) == 0)
            values.push_back(value);
    }
    return values;
}
}  // namespace

// An answer written in two pieces (head, then body) must not wait for the
// client's delayed acknowledgement of the first: every socket the server
// listens or talks on sends at once.
TEST(WebServer, AnswersLeaveWithoutWaitingForTheClientsAcknowledgement) {
    const int port = ProgramInstance::FreeTcpPort();
    WebServer server(port);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(testwait::Until([&] { return server.IsListening(); }));
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The accepted connection exists once the server answered on it.
    const std::string request = "GET /favicon.ico HTTP/1.1\r\nHost: t\r\n\r\n";
    ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[64];
    EXPECT_GT(::recv(client, buffer, sizeof buffer, 0), 0);
    const std::vector<int> values = NoDelayOfSocketsOnPort(port);
    EXPECT_GE(values.size(), 2u);  // listening and accepted
    for (int v : values) EXPECT_NE(v, 0);
    ::close(client);
    EXPECT_TRUE(server.Stop());
}
