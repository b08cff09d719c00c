#include "web/CommandRoute.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QSet>

#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "ui/MainCalls.h"
#include "ui/StationRequests.h"
#include "web/CommandValues.h"
#include "web/ScreenVerbs.h"
#include "web/ScriptVerbs.h"
#include "web/WebRoutes.h"

namespace web {
namespace {
const CommandAnswer kUnknownVerb{400, "Invalid server command received"};

// The trigger and screen verbs belong to the main window's tables.
bool IsConfigVerb(const QString& verb) {
    static const QSet<QString> verbs = {"create-local",  "modify-local",  "delete-local",
                                        "create-clock",  "modify-clock",  "delete-clock",
                                        "create-screen", "modify-screen", "delete-screen"};
    return verbs.contains(verb);
}

// Hands the body as it came to the main window and waits for what it did;
// a refusal keeps the table's own reason.
CommandAnswer RunConfigVerb(const QByteArray& body) {
    const std::optional<ConfigVerbResult> result = mainwindow::ModifyConfig(body);
    if (!result)
        return {503, "Server shutting down"};
    switch (result->kind) {
        case ConfigVerbResult::Kind::Done:
            break;
        case ConfigVerbResult::Kind::Refused:
            return {400, result->text.toStdString()};
        case ConfigVerbResult::Kind::Unknown:
            return kUnknownVerb;
    }
    return {};
}

// "application/json", in any case, with or without parameters.
bool DeclaredJson(const httplib::Request& request) {
    const QString type = QString::fromStdString(request.get_header_value("Content-Type"));
    return type.section(';', 0, 0).trimmed().compare("application/json", Qt::CaseInsensitive) == 0;
}

// The answer of a verb that ran: success stays as preset.
CommandAnswer AnswerVerb(VerbResult result) {
    switch (result) {
        case VerbResult::Done:
            break;
        case VerbResult::BadName:
            return {400, "Invalid file name"};
        case VerbResult::BadColor:
            return {400, "Invalid color"};
        case VerbResult::SaveFailed:
            return {400, "Unable to save script file"};
        case VerbResult::Unknown:
            return kUnknownVerb;
    }
    return {};
}

CommandAnswer RunOnScreen(const QString& verb, const QJsonObject& body) {
    // Held for the whole request: a screen deleted meanwhile is not freed under it.
    const StationRef station = app::StationAt(ReadInt(body, "screen", 0));
    if (!station)
        return {503, "Invalid server configuration"};
    return AnswerVerb(RunScreenVerb(verb, body, *station));
}
}  // namespace

CommandAnswer RunCommand(const QByteArray& raw) {
    const QJsonObject body = QJsonDocument::fromJson(raw).object();
    const QString verb = ReadString(body, "verb");
    if (IsConfigVerb(verb))
        return RunConfigVerb(raw);
    if (verb == QLatin1String("stop-all-screens")) {
        StopAllStations();  // each also leaves its sync group
        return {};
    }
    if (verb == QLatin1String("clear-all-overlays")) {
        ClearAllStationOverlays();
        return {};
    }
    if (const VerbResult result = RunScriptVerb(verb, body); result != VerbResult::Unknown)
        return AnswerVerb(result);
    return RunOnScreen(verb, body);
}

void ServeCommand(const httplib::Request& request, httplib::Response& response) {
    if (!Admitted(request, response))
        return;
    if (!DeclaredJson(request))
        return AnswerText(response, 415, "Unsupported content type");
    const CommandAnswer answer = RunCommand(QByteArray::fromStdString(request.body));
    AnswerText(response, answer.status, answer.text);
}
}  // namespace web
