/*
 * Answers GET "/bucket". After Admitted lets the request through, the "index" parameter picks one
 * list from BucketLists, and the result goes out as compact JSON with status 200. A script request
 * instead yields 400 for a bad name or 413 for an oversize file. The folder listings and the
 * script read take their paths from one settings snapshot taken at the start of the request.
 */
#include "web/BucketRoute.h"

#include <httplib.h>

#include <QJsonDocument>

#include "app/Globals.h"
#include "app/Settings.h"
#include "web/BucketLists.h"
#include "web/WebRoutes.h"

namespace web {
namespace {
// Serializes without whitespace and sends it with the JSON content type.
void AnswerJson(httplib::Response& response, const QJsonObject& object) {
    response.status = 200;
    response.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json");
}

void AnswerScript(const httplib::Request& request, httplib::Response& response,
                  const QString& folder) {
    const ScriptText script =
        ReadScriptText(folder, QString::fromStdString(request.get_param_value("name")));
    // All three kinds return, so every answer is written in exactly one branch.
    switch (script.kind) {
        case ScriptText::Kind::BadName:
            return AnswerText(response, 400, "Invalid file name");
        case ScriptText::Kind::TooLarge:
            return AnswerText(response, 413, "Script file too large");
        case ScriptText::Kind::Read:
            return AnswerJson(response, QJsonObject{{"script", script.text}});
    }
}
}  // namespace

void ServeBucket(const httplib::Request& request, httplib::Response& response) {
    if (!Admitted(request, response))
        return;
    const std::string index = request.get_param_value("index");
    // One set of folders for the whole request.
    const std::shared_ptr<const AppSettings> config = app::Config();
    // The suffix lists were built at start-up, before any worker existed.
    if (index == "audioList")
        return AnswerJson(response, AudioList());
    if (index == "fontList")
        return AnswerJson(response, FontList());
    if (index == "scriptFile")
        return AnswerScript(request, response, config->scriptPath);
    // An index that matches none of the three listings leaves this array empty, so the answer is
    // {"files":[]}.
    QJsonArray files;
    if (index == "scriptList")
        files = FileList(config->scriptPath, app::scriptExtensions, true);
    else if (index == "videoList")
        files = FileList(config->videoPath, app::videoExtensions, false);
    else if (index == "imageList")
        files = FileList(config->imagePath, app::imageExtensions, false);
    AnswerJson(response, QJsonObject{{"files", files}});
}
}  // namespace web
