#include "web/ScriptVerbs.h"

#include <QDir>
#include <QFile>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/Log.h"
#include "script/ScriptFiles.h"
#include "script/ScriptThread.h"
#include "ui/ScriptNames.h"
#include "web/CommandValues.h"
#include "web/WebNames.h"

namespace web {
namespace {
// The system engine starts the script file of "scriptFile" in place of what
// it runs; an empty name does nothing.
VerbResult StartScript(const QJsonObject& body) {
    const QString name = ReadString(body, "scriptFile");
    if (name.isEmpty())
        return VerbResult::Done;
    if (!IsBareName(name))
        return VerbResult::BadName;
    // The web server stops before the system engine, so the engine outlives
    // this request.
    if (ScriptThread* system = app::scriptThread.load()) {
        const QString path = ScriptFilePath(app::Config()->scriptPath, name);
        system->StartFromFile(QDir::toNativeSeparators(path), name, false);
    }
    return VerbResult::Done;
}

// "test": the lines of "data", uncompacted as the editor's Test hands them
// over, run on the system engine under the editor's script name.
VerbResult TestScript(const QJsonObject& body) {
    if (ScriptThread* system = app::scriptThread.load())
        system->StartFromLines(ScriptTestLines(ReadString(body, "data")), kEditorScriptName, false);
    return VerbResult::Done;
}

// "save": "data" compacted as the editor's Save does, written as UTF-8
// without a byte-order mark with CR LF line ends to the script file of
// "name", whole or not at all.
VerbResult SaveScript(const QJsonObject& body) {
    const QString name = ReadString(body, "name");
    if (!IsBareName(name))
        return VerbResult::BadName;
    const QString folder = app::Config()->scriptPath;
    if (folder.isEmpty())
        return VerbResult::SaveFailed;
    const QString text = SplitScriptLines(ReadString(body, "data"), true).lines.join("\r\n");
    const QString path = ScriptFilePath(folder, name);
    QString error;
    if (!WriteFileWhole(path, text.toUtf8(), error)) {
        SystemLog(QtWarningMsg, "Unable to save script file %1: %2", path, error);
        return VerbResult::SaveFailed;
    }
    return VerbResult::Done;
}

// "delete": the script file of "scriptPick" is removed for good; a file that
// is not there changes nothing.
VerbResult DeleteScript(const QJsonObject& body) {
    const QString name = ReadString(body, "scriptPick");
    if (!IsBareName(name))
        return VerbResult::BadName;
    const QString folder = app::Config()->scriptPath;
    if (ScriptFileExists(folder, name))
        QFile::remove(ScriptFilePath(folder, name));
    return VerbResult::Done;
}

// "rename": the script file of "scriptPick" takes the name "scriptNext",
// unless a script of that name exists already.
VerbResult RenameScript(const QJsonObject& body) {
    const QString pick = ReadString(body, "scriptPick");
    const QString next = ReadString(body, "scriptNext");
    if (!IsBareName(pick) || !IsBareName(next))
        return VerbResult::BadName;
    const QString folder = app::Config()->scriptPath;
    if (ScriptFileExists(folder, pick) && !ScriptFileExists(folder, next))
        QFile::rename(ScriptFilePath(folder, pick), ScriptFilePath(folder, next));
    return VerbResult::Done;
}
}  // namespace

VerbResult RunScriptVerb(const QString& verb, const QJsonObject& body) {
    if (verb == QLatin1String("script"))
        return StartScript(body);
    if (verb == QLatin1String("save"))
        return SaveScript(body);
    if (verb == QLatin1String("test"))
        return TestScript(body);
    if (verb == QLatin1String("delete"))
        return DeleteScript(body);
    if (verb == QLatin1String("rename"))
        return RenameScript(body);
    if (verb == QLatin1String("stop-all-scripts")) {
        StopAllScripts();
        return VerbResult::Done;
    }
    return VerbResult::Unknown;
}
}  // namespace web
