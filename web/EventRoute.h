#pragma once
// "/events": one long-lived GET per browser, over which the server pushes
// the change notices of web/EventStreams.h in the server-sent events format
// ("data: " and a compact JSON object, then an empty line).
//
// The stream's pool worker stays in the HTTP library's chunked-write loop:
// each step waits at most one second for notices and writes them with no
// lock held. The stream ends when the hub shuts down (the server's stop, or
// the shutting-down flag seen at a one-second wake-up), or when a write to
// the client fails; the log then says "SSE connection closed: %1" (ended by
// us) or "SSE connection dropped: %1" (the client went away).

#include <memory>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace web {
class EventHub;

// Any worker. A refused client gets the access page; while the program
// shuts down, or with every stream taken, 503 and a text that says why.
void ServeEvents(const std::shared_ptr<EventHub>& hub, const httplib::Request& request,
                 httplib::Response& response);
}  // namespace web
