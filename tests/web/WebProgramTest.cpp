// The web remote of the real program over real HTTP on loopback: every
// route answers, every route refuses a client outside the allow list,
// embedded files go out as they are, paths no route serves get the
// invalid-request page with their text escaped, and the state routes answer
// with the main window's documents. The program's allow list holds only
// 10.9.8.7; 127.0.0.1 is admitted whatever it says and 127.0.0.2 is not.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "tests/support/HttpClient.h"
#include "tests/support/Program.h"
#include "tests/support/WebProgramSuite.h"

namespace {
constexpr const char* kOutside = "127.0.0.2";
// The exact body every refused client gets, whatever the route would otherwise answer.
const std::string kDenied = "<H1>Access Denied</H1><H3>Client not allowed</H3>";

// Shared by the one-screen suite and the exit test, which runs with zero screens; only the screen
// count differs between them.
ProgramInstance::Options WebOptions(int screens) {
    ProgramInstance::Options options;
    options.screens = screens;
    options.application["NetworkAllow"] = "10.9.8.7";
    return options;
}

// A body that is not a JSON object yields an empty object, so later lookups give undefined values
// and the checks fail instead of crashing.
QJsonObject JsonObject(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

// Reads the page from the source tree, so the served copy is compared with the file it was built
// from; a missing file gives "(missing)", which no served body equals.
std::string SourceFile(const QString& name) {
    QFile f(QStringLiteral(QUILVANE_SOURCE_DIR "/resources/html/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(missing)");
}

struct Route {
    const char* method;
    const char* path;
};

// The whole route table.
const Route kRoutes[] = {
    {"GET", "/"},
    {"GET", "/favicon.ico"},
    {"GET", "/client.css"},
    {"GET", "/client.js"},
    {"GET", "/dialog.js"},
    {"GET", "/status"},
    {"GET", "/config"},
    {"GET", "/bucket"},
    {"GET", "/upload"},
    {"GET", "/VideoControl"},
    {"GET", "/OverlayImage"},
    {"GET", "/OverlayText"},
    {"GET", "/ScriptEditor"},
    {"GET", "/SystemControl"},
    {"GET", "/ScreenSetup"},
    {"POST", "/FileUpload"},
    {"POST", "/Command"},
    {"GET", "/events"},
};

// POST routes get a small JSON body so the request is complete; the caller only checks that the
// route exists and admits loopback, so any answer to "{}" is accepted.
HttpAnswer Send(int port, const Route& route, const std::string& from) {
    HttpRequest request;
    request.method = route.method;
    request.target = route.path;
    request.from = from;
    if (request.method == "POST") {
        request.headers.push_back("Content-Type: application/json");
        request.body = "{}";
    }
    return SendHttp(port, request);
}

// The program is launched once for the whole suite, so every test here shares one running instance
// and its files.
class WebProgramOneScreen : public WebProgramSuite<WebProgramOneScreen> {
  protected:
    static void SetUpTestSuite() { Launch(WebOptions(1)); }
};

}  // namespace

TEST_F(WebProgramOneScreen, EveryRouteAnswersLoopbackAndRefusesAClientOutsideTheAllowList) {
    for (const Route& route : kRoutes) {
        const HttpAnswer inside = Send(Port(), route, "127.0.0.1");
        EXPECT_TRUE(inside.received) << route.path;
        // Only 404 and 403 count as failure; a route that rejects the dummy body, such as the
        // upload answering 400 to JSON, still counts as answering.
        EXPECT_NE(inside.status, 404) << route.path;
        EXPECT_NE(inside.status, 403) << route.path;

        const HttpAnswer outside = Send(Port(), route, kOutside);
        EXPECT_EQ(outside.status, 403) << route.path;
        EXPECT_EQ(outside.body, kDenied) << route.path;
        // The refusal is HTML even on routes whose own answers are JSON or plain text.
        EXPECT_EQ(outside.Header("content-type"), "text/html") << route.path;
    }
}

TEST_F(WebProgramOneScreen, EmbeddedFilesGoOutAsTheyAreWithTheirContentTypes) {
    struct Case {
        const char* path;
        const char* file;
        const char* type;
    };
    // Only the HTML pages carry a charset; the stylesheet, scripts and icon are typed without one.
    const Case cases[] = {
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/favicon.ico", "favicon.png", "image/png"},
        {"/client.css", "client.css", "text/css"},
        {"/client.js", "client.js", "text/javascript"},
        {"/dialog.js", "dialog.js", "text/javascript"},
        {"/upload", "upload.html", "text/html; charset=utf-8"},
        {"/VideoControl", "VideoControl.html", "text/html; charset=utf-8"},
        {"/OverlayImage", "OverlayImage.html", "text/html; charset=utf-8"},
        {"/OverlayText", "OverlayText.html", "text/html; charset=utf-8"},
        {"/ScriptEditor", "ScriptEditor.html", "text/html; charset=utf-8"},
        {"/SystemControl", "SystemControl.html", "text/html; charset=utf-8"},
        {"/ScreenSetup", "ScreenSetup.html", "text/html; charset=utf-8"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = GetHttp(Port(), c.path);
        EXPECT_EQ(answer.status, 200) << c.path;
        EXPECT_EQ(answer.Header("content-type"), c.type) << c.path;
        // Byte-for-byte equality: the server must not rewrite, trim or re-encode embedded files.
        EXPECT_EQ(answer.body, SourceFile(c.file)) << c.path;
    }
}

TEST_F(WebProgramOneScreen, PathsNoRouteServesGetTheInvalidRequestPageWithTheirTextEscaped) {
    struct Case {
        const char* method;
        const char* target;
        const char* from;
        const char* heading;
    };
    // The cases show that matching is exact on method and whole path ("/favicon-ico",
    // "/status/more" and "POST /status" all miss), that the target is percent-decoded before
    // escaping (%3C becomes "&lt;", %22 becomes "&quot;"), and, in the last case, that an unknown
    // path gets 404 even from a refused client, so the route lookup comes before the allow-list
    // check.
    const Case cases[] = {
        {"GET", "/nothing", "127.0.0.1", "GET /nothing"},
        {"POST", "/status", "127.0.0.1", "POST /status"},
        {"GET", "/favicon-ico", "127.0.0.1", "GET /favicon-ico"},
        {"GET", "/status/more", "127.0.0.1", "GET /status/more"},
        {"GET", "/shutdown", "127.0.0.1", "GET /shutdown"},
        {"GET", "/%3Cscript%3Ealert(1)%3C/script%3E", "127.0.0.1",
         "GET /&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"GET", "/a&b%22c'd", "127.0.0.1", "GET /a&amp;b&quot;c&#39;d"},
        {"DELETE", "/", "127.0.0.1", "DELETE /"},
        {"GET", "/nothing", kOutside, "GET /nothing"},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        request.method = c.method;
        request.target = c.target;
        request.from = c.from;
        const HttpAnswer answer = SendHttp(Port(), request);
        EXPECT_EQ(answer.status, 404) << c.target;
        EXPECT_EQ(answer.Header("content-type"), "text/html") << c.target;
        EXPECT_EQ(answer.body, std::string("<H1>Invalid Request</H1><H2>") + c.heading + "</H2>")
            << c.target;
    }
    // A request for "/shutdown" stops nothing.
    EXPECT_EQ(GetHttp(Port(), "/").status, 200);
}

TEST_F(WebProgramOneScreen, StatusAnswersTheDocumentOfTheScreenItNames) {
    // Each of these names screen 0 on a one-screen program: no parameter, 0 itself, text that is
    // no number and a screen past the last all fall back to it.
    for (const char* target :
         {"/status", "/status?screen=0", "/status?screen=abc", "/status?screen=99"}) {
        const HttpAnswer answer = GetHttp(Port(), target);
        ASSERT_EQ(answer.status, 200) << target;
        EXPECT_EQ(answer.Header("content-type"), "application/json") << target;
        const QJsonObject status = JsonObject(answer.body);
        EXPECT_TRUE(status["midi_clock"].isString()) << target;
        EXPECT_EQ(status["play_file"].toString(), "Idle") << target;
        EXPECT_EQ(status["play_next"].toString(), "None") << target;
        EXPECT_EQ(status["play_clock"].toString(), "00:00:00.00") << target;
        EXPECT_TRUE(status["is_closed"].toBool()) << target;
        EXPECT_FALSE(status["is_playing"].toBool()) << target;
    }
    // A negative screen answers only the clock, so only "midi_clock" is checked.
    const HttpAnswer clockOnly = GetHttp(Port(), "/status?screen=-1");
    EXPECT_EQ(clockOnly.status, 200);
    EXPECT_TRUE(JsonObject(clockOnly.body)["midi_clock"].isString());
}

TEST_F(WebProgramOneScreen, ConfigAnswersTheScreensAndTheActiveScripts) {
    const HttpAnswer answer = GetHttp(Port(), "/config");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.Header("content-type"), "application/json");
    const QJsonObject config = JsonObject(answer.body);
    const QJsonArray screens = config["screens"].toArray();
    ASSERT_EQ(screens.size(), 1);
    // Screens are numbered from 1 in this document, unlike the 0-based "screen" parameter of
    // "/status".
    EXPECT_EQ(screens[0].toObject()["screen"].toInt(), 1);
    const QJsonArray active = config["active"].toArray();
    // One entry for the system plus one per screen, in that order.
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(active[0].toObject()["name"].toString(), "System");
    EXPECT_EQ(active[1].toObject()["name"].toString(), "Screen 1");
    EXPECT_TRUE(config["local"].isArray());
    EXPECT_TRUE(config["clock"].isArray());
}

// The orderly exit stops the server from the shutdown path, in time.
// Every route but the upload takes its body whole into memory: a body sent
// in chunks (no length, no limit) or longer than a command can need is
// refused at once, before any of it is read.
TEST_F(WebProgramOneScreen, BodiesHeldInMemoryMustSayTheirLengthAndStaySmall) {
    struct Case {
        const char* framing;
        int status;
    };
    // Chunked framing gives no length to check in advance, hence 411; a declared length far beyond
    // what a command needs gives 413.
    const Case cases[] = {
        {"Transfer-Encoding: chunked\r\n", 411},
        {"Content-Length: 99999999\r\n", 413},
    };
    for (const Case& c : cases) {
        HttpConnection connection(Port());
        ASSERT_TRUE(connection.Send(std::string("POST /Command HTTP/1.1\r\nHost: t\r\n"
                                                "Content-Type: application/json\r\n") +
                                    c.framing + "\r\n"));
        // No body follows: the answer comes without waiting for one.
        for (int i = 0; i < 30 && !connection.Answer().received; ++i) connection.ReadFor(100);
        EXPECT_EQ(connection.Answer().status, c.status) << c.framing;
    }
    // After both refusals the server still takes a normal command.
    EXPECT_EQ(PostCommand(Port(), R"({"verb":"stop-all-screens"})").status, 200);
}

TEST(WebProgramExit, TheOrderlyExitStopsTheServerInTime) {
    // Zero screens keep the exit test to the server and the main window alone.
    ProgramInstance program(WebOptions(0));
    ASSERT_TRUE(program.Start(QStringLiteral("Web Server listening on port")))
        << program.Output().toStdString();
    ASSERT_EQ(GetHttp(program.WebPort(), "/").status, 200);
    // A browser's connection kept open after its last request: its worker
    // waits for the next one, and the stop must not wait out the keep-alive.
    HttpConnection idle(program.WebPort());
    ASSERT_TRUE(idle.Send("GET /client.css HTTP/1.1\r\nHost: t\r\n\r\n"));
    // Reading the answer leaves the connection open with no further request, so a worker is left
    // waiting on it when the exit starts.
    ASSERT_TRUE(idle.ReadFor(3000));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(program.Terminate(20000), 0);
    // Well below the keep-alive wait and the 20 s limit given to Terminate, so the stop must
    // interrupt the idle connection.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(program.CountLines("INFO: Web Server thread finished"), 1);
    // The thread must end by itself; the forced-termination message would mean the stop ran out of
    // time.
    EXPECT_EQ(program.CountLines("The Web Server thread was terminated"), 0);
    // Once the program has exited the port takes no connection, so the request gets no answer.
    EXPECT_FALSE(GetHttp(program.WebPort(), "/").received);
}
