#pragma once
// What "/bucket" lists: the audio endpoints, the installed fonts, the files
// of a media folder, and the text of one script file. Pure readers of the
// file system and of lists the program built at start-up; any worker.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace web {
// {"audio": [{"name", "id"}, ...]} in the order the program keeps them.
QJsonObject AudioList();
// {"fonts": [{"family", "style"}, ...]} in the font database's order; a
// family that reports no style gives one entry "Regular".
QJsonObject FontList();
// The files of `folder` whose suffix (after the last ".") is one of
// `suffixes` (upper case; compared without regard to case), sorted by file
// name (case-sensitive): {"name", "size", "stamp"} with the size grouped
// and the last write in UTC, both as the system locale writes them. With
// `stripSuffix` the name is the part before the last ".".
QJsonArray FileList(const QString& folder, const QStringList& suffixes, bool stripSuffix);

// The text of script `name`, or why there is none.
struct ScriptText {
    enum class Kind { Read, BadName, TooLarge } kind = Kind::Read;
    QString text;  // empty when the file is missing or cannot be read
};
// The script file as the loader finds it (any case of ".TXT"), read as
// UTF-8; larger than the loader's limit: TooLarge, nothing read.
ScriptText ReadScriptText(const QString& folder, const QString& name);
}  // namespace web
