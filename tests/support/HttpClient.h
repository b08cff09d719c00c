#pragma once
// A plain HTTP/1.1 client over a socket of its own, for tests that talk to
// the program's web server: one request per connection ("Connection:
// close"), sent from a chosen loopback address (127.0.0.2 is outside any
// allow list), the answer read until the server closes. It shares no code
// with the server's HTTP library.

#include <map>
#include <string>
#include <vector>

struct HttpAnswer {
    bool received = false;  // a status line arrived
    int status = 0;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;

    // The value of the first header `name` (lower case), or empty.
    std::string Header(const std::string& name) const;
    // Every value of header `name` (lower case).
    std::vector<std::string> Headers(const std::string& name) const;
};

struct HttpRequest {
    std::string method = "GET";
    std::string target = "/";  // path and query, sent as written
    std::string body;
    std::vector<std::string> headers;  // extra "Name: value" lines
    std::string from = "127.0.0.1";    // local address of the client socket
};

// Sends `request` to 127.0.0.1:`port` and reads the answer (at most 10 s).
HttpAnswer SendHttp(int port, const HttpRequest& request);
// GET `target` from `from`.
HttpAnswer GetHttp(int port, const std::string& target, const std::string& from = "127.0.0.1");
