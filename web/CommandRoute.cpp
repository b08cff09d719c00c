#include "web/CommandRoute.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QSet>

#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "ui/MainCalls.h"
#include "web/CommandValues.h"
#include "web/ScreenVerbs.h"
#include "web/ScriptVerbs.h"
#include "web/WebRoutes.h"

namespace web {
namespace {
// Verbs of the web remote that this build does not carry yet: they are
// answered as such rather than as unknown.
bool NotYetCarried(const QString& verb) {
    static const QSet<QString> verbs = {"clear-all-overlays",
                                        "stop-all-scripts",
                                        "save",
                                        "test",
                                        "script",
                                        "rename",
                                        "delete",
                                        "wipe",
                                        "image",
                                        "clear",
                                        "solid",
                                        "fadeout",
                                        "fadein",
                                        "text",
                                        "empty"};
    return verbs.contains(verb);
}

// The trigger and screen verbs belong to the main window's tables.
bool IsConfigVerb(const QString& verb) {
    static const QSet<QString> verbs = {"create-local",  "modify-local",  "delete-local",
                                        "create-clock",  "modify-clock",  "delete-clock",
                                        "create-screen", "modify-screen", "delete-screen"};
    return verbs.contains(verb);
}

// Hands the body as it came to the main window and waits for what it did;
// a refusal keeps the table's own reason.
void RunConfigVerb(const httplib::Request& request, httplib::Response& response) {
    const std::optional<ConfigVerbResult> result =
        mainwindow::ModifyConfig(QByteArray::fromStdString(request.body));
    if (!result)
        return AnswerText(response, 503, "Server shutting down");
    switch (result->kind) {
        case ConfigVerbResult::Kind::Done:
            break;
        case ConfigVerbResult::Kind::Refused:
            return AnswerText(response, 400, result->text.toStdString());
        case ConfigVerbResult::Kind::Unknown:
            return AnswerText(response, 400, "Invalid server command received");
    }
}

// "application/json", in any case, with or without parameters.
bool DeclaredJson(const httplib::Request& request) {
    const QString type = QString::fromStdString(request.get_header_value("Content-Type"));
    return type.section(';', 0, 0).trimmed().compare("application/json", Qt::CaseInsensitive) == 0;
}

void StopAllScreens() {
    const std::shared_ptr<const StationList> stations = app::Stations();
    for (const StationRef& station : *stations)
        if (station)
            station->Stop();  // also leaves the sync group
}

// The answer of a verb that ran: success stays as preset.
void AnswerVerb(VerbResult result, httplib::Response& response) {
    switch (result) {
        case VerbResult::Done:
            break;
        case VerbResult::BadName:
            return AnswerText(response, 400, "Invalid file name");
        case VerbResult::Unknown:
            return AnswerText(response, 400, "Invalid server command received");
    }
}

void RunOnScreen(const QString& verb, const QJsonObject& body, httplib::Response& response) {
    // Held for the whole request: a screen deleted meanwhile is not freed under it.
    const StationRef station = app::StationAt(ReadInt(body, "screen", 0));
    if (!station)
        return AnswerText(response, 503, "Invalid server configuration");
    AnswerVerb(RunScreenVerb(verb, body, *station), response);
}
}  // namespace

void ServeCommand(const httplib::Request& request, httplib::Response& response) {
    if (!Admitted(request, response))
        return;
    if (!DeclaredJson(request))
        return AnswerText(response, 415, "Unsupported content type");
    // A body that is not a JSON object counts as an empty one, whose verb is empty.
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    const QString verb = ReadString(body, "verb");
    AnswerText(response, 200, "Command success");
    if (IsConfigVerb(verb))
        return RunConfigVerb(request, response);
    if (verb == "stop-all-screens")
        return StopAllScreens();
    if (const VerbResult result = RunScriptVerb(verb, body); result != VerbResult::Unknown)
        return AnswerVerb(result, response);
    if (NotYetCarried(verb))
        return AnswerText(response, 501, "Not implemented");
    RunOnScreen(verb, body, response);
}
}  // namespace web
