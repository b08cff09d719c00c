/*
 * Keeps the table of embedded client files, reads them from the Qt resource folder, and builds the
 * two fixed HTML pages, escaping request text before it goes into a page.
 */
#include "web/WebPages.h"

#include <QFile>

namespace web {
namespace {
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kScript = "text/javascript";
}  // namespace

const std::vector<ResourceRoute>& ResourceRoutes() {
    // A function-local static is built once, on the first call, with initialisation that is safe
    // across threads.
    static const std::vector<ResourceRoute> routes = {
        {"/", "index.html", kHtml},
        {"/favicon.ico", "favicon.png", "image/png"},
        {"/client.css", "client.css", "text/css"},
        {"/client.js", "client.js", kScript},
        {"/dialog.js", "dialog.js", kScript},
        {"/upload", "upload.html", kHtml},
        {"/VideoControl", "VideoControl.html", kHtml},
        {"/OverlayImage", "OverlayImage.html", kHtml},
        {"/OverlayText", "OverlayText.html", kHtml},
        {"/ScriptEditor", "ScriptEditor.html", kHtml},
        {"/SystemControl", "SystemControl.html", kHtml},
        {"/ScreenSetup", "ScreenSetup.html", kHtml},
    };
    return routes;
}

QByteArray ReadResource(const char* resource) {
    QFile file(QStringLiteral(":/html/") + QLatin1String(resource));
    // A resource missing from the build gives an empty array, which its route then serves as an
    // empty body.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::string HtmlEscape(const std::string& text) {
    std::string out;
    // The input size is the least the output needs; each escaped character makes it longer.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

const std::string& AccessDeniedPage() {
    static const std::string page = "<H1>Access Denied</H1><H3>Client not allowed</H3>";
    return page;
}

// "GET" and "/a<b" give "<H1>Invalid Request</H1><H2>GET /a&lt;b</H2>".
std::string InvalidRequestPage(const std::string& method, const std::string& path) {
    return "<H1>Invalid Request</H1><H2>" + HtmlEscape(method) + " " + HtmlEscape(path) + "</H2>";
}
}  // namespace web
