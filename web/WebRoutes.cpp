#include "web/WebRoutes.h"

#include <httplib.h>

#include <QString>
#include <cstdlib>

#include "app/Settings.h"
#include "web/BucketRoute.h"
#include "web/CommandRoute.h"
#include "web/EventRoute.h"
#include "web/StateRoutes.h"
#include "web/UploadRoute.h"
#include "web/WebPages.h"

namespace web {
namespace {
// The library matches a route as a regular expression over the whole path;
// escaping makes every route an exact path ("/favicon.ico" must not serve
// "/favicon-ico").
std::string ExactPath(const char* path) {
    std::string out;
    for (const char* c = path; *c; ++c) {
        if (std::string_view(".[]{}()\\*+?^$|").find(*c) != std::string_view::npos)
            out += '\\';
        out += *c;
    }
    return out;
}

httplib::Server::Handler ResourceHandler(const ResourceRoute& route) {
    // Read once, before the server listens; the workers only copy it.
    const QByteArray bytes = ReadResource(route.resource);
    std::string body(bytes.constData(), static_cast<size_t>(bytes.size()));
    std::string type = route.contentType;
    return [body = std::move(body), type = std::move(type)](const httplib::Request& request,
                                                            httplib::Response& response) {
        if (!Admitted(request, response))
            return;
        response.status = 200;
        response.set_content(body, type.c_str());
    };
}

// Only an upload streams its body to disk; every other route gets its body
// whole in memory before the handler runs. Such a body must say its length
// and stay within what a command can need (a script of the loader's 4 MiB,
// escaped as JSON): a body sent in chunks has no limit in the library.
constexpr size_t kLargestCommandBody = 16u << 20;

httplib::Server::HandlerResponse LimitBodies(const httplib::Request& request,
                                             httplib::Response& response) {
    if (request.path == "/FileUpload")
        return httplib::Server::HandlerResponse::Unhandled;
    if (request.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
        response.set_header("Connection", "close");
        AnswerText(response, 411, "Length required");
        return httplib::Server::HandlerResponse::Handled;
    }
    const std::string length = request.get_header_value("Content-Length");
    if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > kLargestCommandBody) {
        response.set_header("Connection", "close");
        AnswerText(response, 413, "Request body too large");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void Resource(httplib::Server& server, const char* path) {
    for (const ResourceRoute& route : ResourceRoutes()) {
        if (std::string_view(route.path) == path) {
            server.Get(ExactPath(path), ResourceHandler(route));
            return;
        }
    }
}

// Keeps a body a handler has written (the access page, JSON and text
// errors); otherwise the page of an invalid request, which shows the
// method and path as text.
httplib::Server::HandlerResponse ErrorPage(const httplib::Request& request,
                                           httplib::Response& response) {
    if (response.body.empty())
        response.set_content(InvalidRequestPage(request.method, request.path), "text/html");
    return httplib::Server::HandlerResponse::Handled;
}

// A handler that throws answers 500 with a fixed text: nothing of the
// exception goes out to the client.
void ExceptionPage(const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.headers.clear();
    AnswerText(response, 500, "Internal server error");
}
}  // namespace

bool Admitted(const httplib::Request& request, httplib::Response& response) {
    const QString address = QString::fromStdString(request.remote_addr);
    if (address == QLatin1String("127.0.0.1") || app::IsAllowed(address))
        return true;
    response.status = 403;
    response.set_content(AccessDeniedPage(), "text/html");
    return false;
}

void AnswerText(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text, "text/plain");
}

void RegisterRoutes(httplib::Server& server, const std::shared_ptr<EventHub>& events) {
    Resource(server, "/");
    Resource(server, "/favicon.ico");
    Resource(server, "/client.css");
    Resource(server, "/client.js");
    Resource(server, "/dialog.js");
    server.Get(ExactPath("/status"), ServeStatus);
    server.Get(ExactPath("/config"), ServeConfig);
    server.Get(ExactPath("/bucket"), ServeBucket);
    Resource(server, "/upload");
    Resource(server, "/VideoControl");
    Resource(server, "/OverlayImage");
    Resource(server, "/OverlayText");
    Resource(server, "/ScriptEditor");
    Resource(server, "/SystemControl");
    Resource(server, "/ScreenSetup");
    server.Post(
        ExactPath("/FileUpload"),
        httplib::Server::HandlerWithContentReader(
            [](const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& reader) { ServeUpload(request, response, reader); }));
    server.Post(ExactPath("/Command"), ServeCommand);
    server.Get(ExactPath("/events"),
               [events](const httplib::Request& request, httplib::Response& response) {
                   ServeEvents(events, request, response);
               });
    server.set_pre_routing_handler(LimitBodies);
    server.set_error_handler(httplib::Server::HandlerWithResponse(ErrorPage));
    server.set_exception_handler(ExceptionPage);
}
}  // namespace web
