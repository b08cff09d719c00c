#pragma once
// The route table of the web remote and the pieces every route shares: the
// client access check, the plain-text answer and the error handlers.
//
// Handlers run on the HTTP library's pool workers, several at a time: they
// touch no widget and keep no state of their own; they reach the main thread
// only through the blocking queries of ui/MainCalls.h.

#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace web {
class EventHub;

// Any worker: true when the client may use the server ("127.0.0.1" always,
// otherwise the allow list decides). A refused client gets status 403 and
// the access page, and the handler does nothing else.
bool Admitted(const httplib::Request& request, httplib::Response& response);

// Any worker: `status` with `text` as "text/plain".
void AnswerText(httplib::Response& response, int status, const std::string& text);

// The web server thread, before it listens: every route in the order of
// the table, then the error and exception handlers. "/events" opens its
// streams on `events`.
void RegisterRoutes(httplib::Server& server, const std::shared_ptr<EventHub>& events);
}  // namespace web
