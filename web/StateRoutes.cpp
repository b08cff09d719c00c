#include "web/StateRoutes.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QString>
#include <optional>
#include <string>

#include "platform/ShutdownFlag.h"
#include "playback/StationTable.h"
#include "ui/MainCalls.h"
#include "web/SharedQuery.h"
#include "web/WebRoutes.h"

namespace web {
namespace {
// The refusals of a status request ask the client not to keep the connection.
void Refuse(httplib::Response& response, int status, const char* text) {
    AnswerText(response, status, text);
    response.set_header("Connection", "close");
}

void AnswerJson(httplib::Response& response, const QJsonObject& object) {
    response.status = 200;
    response.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json");
}
}  // namespace

int StatusScreen(const char* parameter, int screenCount) {
    bool ok = false;
    const int screen = QString::fromUtf8(parameter).toInt(&ok, 10);
    if (!ok || screen >= screenCount)
        return 0;
    return screen;
}

void ServeStatus(const httplib::Request& request, httplib::Response& response) {
    if (app::ShuttingDown())
        return Refuse(response, 503, "Server shutting down");
    const int count = app::StationCount();
    if (count == 0)
        return Refuse(response, 508, "Server invalid configuration");
    if (!Admitted(request, response))
        return;
    const std::string parameter = request.get_param_value("screen");
    // Pollers asking for one screen at the same time share one round trip
    // to the main thread and one serialised answer.
    static SharedQuery<int, std::optional<std::string>> queries;
    const std::optional<std::string> status =
        queries.Ask(StatusScreen(parameter.c_str(), count),
                    [](const int& screen) -> std::optional<std::string> {
                        const std::optional<QJsonObject> object = mainwindow::QueryStatus(screen);
                        if (!object)
                            return std::nullopt;
                        return QJsonDocument(*object).toJson(QJsonDocument::Compact).toStdString();
                    });
    // No answer: the main thread has stopped answering, the program is ending.
    if (!status)
        return Refuse(response, 503, "Server shutting down");
    response.status = 200;
    response.set_content(*status, "application/json");
}

void ServeConfig(const httplib::Request& request, httplib::Response& response) {
    if (!Admitted(request, response))
        return;
    const std::optional<QJsonObject> config = mainwindow::QueryConfig();
    if (!config)
        return Refuse(response, 503, "Server shutting down");
    AnswerJson(response, *config);
}
}  // namespace web
