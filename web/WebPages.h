#pragma once
// The fixed texts of the web remote: the embedded pages and their content
// types, the access page and the error page. Free of the HTTP library and of
// threads: any thread may call these.

#include <QByteArray>
#include <string>
#include <vector>

namespace web {
// One embedded file of the browser client, served as it is.
struct ResourceRoute {
    const char* path;         // request path, matched exactly
    const char* resource;     // file name in the resource folder ":/html"
    const char* contentType;  // Content-Type of the answer
};

// Every embedded file, in the order of the route table.
const std::vector<ResourceRoute>& ResourceRoutes();

// The bytes of `resource` in ":/html", or empty when it cannot be read.
QByteArray ReadResource(const char* resource);

// `text` with &, <, >, " and ' written as character references, so that it
// shows as text wherever it is put into a page.
std::string HtmlEscape(const std::string& text);

// The page of a refused client (HTML).
const std::string& AccessDeniedPage();
// The page of a request no route serves: method and path as text.
std::string InvalidRequestPage(const std::string& method, const std::string& path);
}  // namespace web
